#include "game/scenes/HeadlessBot.h"

#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "game/match/NetworkPlayer.h"

namespace game {

void HeadlessBot::drive(engine::World& world) {
  engine::WorldScope scope(world);
  engine::ScriptedInput& script = engine::Input::of(world).script();
  const double now = world.time().unscaledTime;
  const NetworkPlayer* body = NetworkPlayer::Local();
  const bool playing = body && body->Controller && body->Controller->isActiveAndEnabled();
  if (!playing) {
    if (driving_) {
      script.setAxis("Vertical", 0, now);
      script.setAxis("Mouse X", 0, now);
      driving_ = false;
    }
    return;
  }
  if (!driving_) {
    driving_ = true;
    nextChange_ = now;
  }
  if (now < nextChange_) return;
  nextChange_ = now + kChangeSeconds;
  script.setAxis("Vertical", 1, now);
  script.setAxis("Mouse X", turnRight_ ? kTurn : -kTurn, now);
  turnRight_ = !turnRight_;
  script.press(engine::KeyCode::Space, now);
}

}  // namespace game

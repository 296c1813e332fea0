/*
 * Plays a client by writing scripted axes and keys once a frame. drive() first counts deaths and
 * respawns, then checks that there is a body to steer, flips between wandering and hunting on a
 * timer, and while hunting turns the angle to the nearest visible body into mouse movement. Axis
 * values persist between frames, so each mode sets only what it changes. setFiring() remembers the
 * key's state for both modes.
 */
#include "game/scenes/HeadlessBot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/media/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/match/Gun.h"
#include "game/match/NetworkPlayer.h"
#include "game/match/WeaponSwitching.h"

namespace game {

namespace {

using engine::Vec3;

// Degrees from +Z towards +X, so (1, 0, 0) gives 90; the vector need not have unit length.
float yawOf(Vec3 forward) { return std::atan2(forward.x, forward.z) * engine::kRad2Deg; }
// Positive when looking down, since y is negated: (0, -1, 1) gives 45.
float pitchOf(Vec3 forward) {
  return std::atan2(-forward.y, std::sqrt(forward.x * forward.x + forward.z * forward.z)) * engine::kRad2Deg;
}
// The turn from one angle to another, in (-180, 180].
float turnBetween(float from, float to) {
  // fmod keeps the sign and stays within 360 either way, so one correction is enough: from 170 to
  // -170 gives -340, then 20.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// The chest height of a standing body, where the bot aims.
constexpr float kChest = 1.2f;

// The nearest other living body that a shot from `eye` at its chest would strike first, and the
// point aimed at.
NetworkPlayer* nearestVisible(engine::World& world, const NetworkPlayer& self, Vec3 eye, std::uint32_t mask,
                              Vec3& aimAt) {
  auto* physics = world.system<engine::PhysicsWorld>();
  if (!physics) return nullptr;
  NetworkPlayer* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (NetworkPlayer* other : world.findAll<NetworkPlayer>()) {
    if (other == &self || other->IsDead()) continue;
    const Vec3 chest = other->transform().position() + Vec3{0, kChest, 0};
    const Vec3 to = chest - eye;
    const float d = length(to);
    // Written as !(d > 0) so that a NaN distance is skipped along with zero, before the division
    // by d.
    if (!(d > 0) || d >= bestDistance) continue;
    engine::RaycastHit hit;
    // The ray runs one unit past the aim point, so a collider surface slightly behind it still
    // counts.
    if (!physics->raycast(eye, to / d, hit, d + 1, mask, engine::QueryTriggers::Collide) || !hit.collider) continue;
    // A wall or another player struck first means this body is hidden.
    if (hit.collider->gameObject().getComponentInParent<NetworkPlayer>() != other) continue;
    best = other;
    bestDistance = d;
    aimAt = chest;
  }
  return best;
}

}  // namespace

void HeadlessBot::setFiring(engine::World& world, bool on, double now) {
  // Callers ask every frame; only a change reaches the script.
  if (on == firing_) return;
  engine::ScriptedInput& script = engine::Input::of(world).script();
  if (on)
    script.hold(engine::KeyCode::E, now);
  else
    script.release(engine::KeyCode::E, now);
  firing_ = on;
}

void HeadlessBot::drive(engine::World& world) {
  engine::WorldScope scope(world);
  engine::ScriptedInput& script = engine::Input::of(world).script();
  const double now = world.time().unscaledTime;
  const NetworkPlayer* body = NetworkPlayer::Local();
  if (body) {
    const bool dead = body->IsDead();
    // Counted on the change only. Without a body wasDead_ keeps its value, so dying, losing the
    // body and returning alive still counts as a respawn.
    if (dead && !wasDead_) ++deaths_;
    if (!dead && wasDead_) ++respawns_;
    wasDead_ = dead;
  }
  const bool playing = body && body->Controller && body->Controller->isActiveAndEnabled();
  if (!playing) {
    if (driving_) {
      script.setAxis("Vertical", 0, now);
      script.setAxis("Mouse X", 0, now);
      script.setAxis("Mouse Y", 0, now);
      setFiring(world, false, now);
      driving_ = false;
    }
    return;
  }
  if (!driving_) {
    driving_ = true;
    // Makes the change below run in this same frame, which also starts the walk.
    nextChange_ = now;
  }
  if (now >= nextChange_) {
    nextChange_ = now + kChangeSeconds;
    hunting_ = !hunting_;
    script.setAxis("Vertical", 1, now);
    if (!hunting_) {
      script.setAxis("Mouse X", turnRight_ ? kTurn : -kTurn, now);
      script.setAxis("Mouse Y", 0, now);
      turnRight_ = !turnRight_;
    }
    script.press(engine::KeyCode::Space, now);
  }
  if (!hunting_) {
    // The hunt may have ended with the key held.
    setFiring(world, false, now);
    return;
  }

  // Hunting: the view eases toward the look's targets, so the turn is measured from them.
  PlayerMovementController& controller = *body->Controller;
  WeaponSwitching* switcher = WeaponSwitching::Instance();
  Gun* gun = switcher && switcher->CurrentIndex >= 0 &&
                     static_cast<std::size_t>(switcher->CurrentIndex) < switcher->Guns.size()
                 ? switcher->Guns[static_cast<std::size_t>(switcher->CurrentIndex)].get()
                 : nullptr;
  const engine::Camera* camera = controller.ViewCamera.get();
  Vec3 target;
  NetworkPlayer* prey =
      camera && gun ? nearestVisible(world, *body, camera->transform().position(), gun->HitMask, target) : nullptr;
  if (!prey) {
    // Only the turn stops here; the walk set at the last change goes on.
    script.setAxis("Mouse X", 0, now);
    script.setAxis("Mouse Y", 0, now);
    setFiring(world, false, now);
    return;
  }
  const Vec3 to = target - camera->transform().position();
  const float yawError = turnBetween(yawOf(controller.Look.BodyTargetRotation * Vec3::forward()), yawOf(to));
  const float pitchError = pitchOf(to) - pitchOf(controller.Look.HeadTargetRotation * Vec3::forward());
  // The floor keeps a zero sensitivity from dividing by zero below. With sensitivity 2, an error
  // of 4 degrees gives 1, and 10 degrees gives 2.5, cut to 1.5.
  const float sensitivity = std::max(controller.Look.Sensitivity, 0.01f);
  // Half of the remaining turn each frame, at most a few degrees.
  script.setAxis("Mouse X", std::clamp(yawError * 0.5f / sensitivity, -1.5f, 1.5f), now);
  script.setAxis("Mouse Y", std::clamp(-pitchError * 0.5f / sensitivity, -1.5f, 1.5f), now);
  // Firing is judged by where the camera really points, not by the look's targets, which it may
  // still be easing towards.
  const float actual = turnBetween(yawOf(camera->transform().forward()), yawOf(to));
  setFiring(world, std::abs(actual) < kOnTarget && std::abs(pitchOf(to) - pitchOf(camera->transform().forward())) < kOnTarget,
            now);
}

}  // namespace game

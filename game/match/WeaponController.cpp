#include "game/match/WeaponController.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/math/Quat.h"
#include "game/match/GameManager.h"
#include "game/match/Gun.h"
#include "game/rooms/NetworkRoom.h"

namespace game {

void WeaponController::onCreate() {
  transform().setParent(nullptr, true);
  if (GameManager* manager = GameManager::Instance()) manager->WeaponView = gameObject();
}

void WeaponController::onLateUpdate() {
  engine::Transform* target = Target.get();
  if (!target) {
    // Detached from the body, the view would outlive it: it goes with its target.
    world().destroy(gameObject());
    return;
  }
  transform().setPosition(target->position());
  const float t = std::clamp(kFollowRate * world().time().deltaTime, 0.0f, 1.0f);
  transform().setRotation(engine::slerp(transform().rotation(), target->rotation(), t));
}

void WeaponController::onDisable() {
  if (engine::Transform* target = Target.get()) transform().setPositionAndRotation(target->position(), target->rotation());
}

void WeaponController::Shoot(float force) {
  transform().setLocalPosition(transform().localPosition() + engine::Vec3{0, 0, -force / 5});
}

engine::Routine WeaponController::AmmoWatchRoutine(Gun& gun) {
  engine::Ref<Gun> watched(gun);
  engine::Ref<WeaponController> controller(this);
  const double nextFireSnapshot = gun.NextFireTime;
  // Kept as the integer: a float snapshot would read counts above 2^24 as unchanged.
  const int ammoSnapshot = gun.Ammo;
  const unsigned reloadsSnapshot = gun.reloadsDone();
  co_await engine::wait::seconds(kWatchSeconds);
  Gun* g = watched.get();
  if (!g) co_return;
  // A quick reload can bring the count back to the snapshot; the refill is a change all the same.
  const bool ammoMoved = g->Ammo != ammoSnapshot || g->reloadsDone() != reloadsSnapshot;
  if (ammoMoved && g->NextFireTime != nextFireSnapshot) co_return;
  if (WeaponController* c = controller.get()) c->setEnabled(false);
  if (NetworkRoom* room = NetworkRoom::Instance()) room->KickForCheating();
}

}  // namespace game

/*
 * Turns named animation and impact events into a launched rocket and its explosion. Each class
 * registers its methods in a static table built on first use and shared by its instances, so the
 * strings must match the event names.
 */
#include "game/scenes/RocketBlast.h"

#include "engine/core/Methods.h"
#include "engine/core/World.h"
#include "game/match/Rocket.h"

namespace game {

const engine::MethodTable* LauncherTrigger::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("Fire", &LauncherTrigger::Fire);
    return t;
  }();
  return &table;
}

void LauncherTrigger::Fire() {
  if (Rocket* rocket = Loaded.get()) rocket->Shoot();
}

const engine::MethodTable* RocketBlast::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("Explode", &RocketBlast::Explode);
    t.add("Remove", &RocketBlast::Remove);
    return t;
  }();
  return &table;
}

void RocketBlast::Explode() {
  // A rocket already being destroyed spawns nothing, so a late impact adds no further blast.
  if (!ExplosionTemplate || gameObject().destroying()) return;
  engine::GameObject& blast =
      world().instantiate(*ExplosionTemplate, transform().position(), engine::Quat::identity(), nullptr);
  world().destroy(blast, kExplosionSeconds);
}

void RocketBlast::Remove() { world().destroy(gameObject()); }

}  // namespace game

/*
 * Destroys whatever component Target refers to, and does nothing when it is empty; the name table
 * is built once, on the first methods() call.
 */
#include "game/match/TargetDestroyer.h"

#include "engine/core/Methods.h"
#include "engine/core/World.h"

namespace game {

const engine::MethodTable* TargetDestroyer::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("DestroyTarget", &TargetDestroyer::DestroyTarget);
    return t;
  }();
  return &table;
}

void TargetDestroyer::DestroyTarget() {
  if (engine::Component* target = Target.get()) world().destroy(*target);
}

}  // namespace game

/*
 * Registers RaiseEvent in a method table under its own name, so that a call by that name invokes
 * OnRaise.
 */
#include "game/match/AnimationEvent.h"

#include "engine/core/Methods.h"

namespace game {

const engine::MethodTable* AnimationEvent::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("RaiseEvent", &AnimationEvent::RaiseEvent);
    return t;
  }();
  return &table;
}

void AnimationEvent::RaiseEvent() { OnRaise.invoke(); }

}  // namespace game

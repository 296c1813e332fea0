#pragma once
// Relays an invocation by name from an animation to the handlers that the scene binds.

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

namespace game {

class AnimationEvent : public engine::Component {
 public:
  engine::SceneEvent<> OnRaise;

  void RaiseEvent();

  const engine::MethodTable* methods() const override;
};

}  // namespace game

#pragma once
// Destroys one component (not its object) when the scene or an animation invokes it.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class TargetDestroyer : public engine::Component {
 public:
  engine::Ref<engine::Component> Target;

  void DestroyTarget();

  const engine::MethodTable* methods() const override;
};

}  // namespace game

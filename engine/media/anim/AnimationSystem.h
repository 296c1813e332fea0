#pragma once
// The animation phase: steps every enabled animator of the world by the frame's game time.

#include "engine/core/System.h"

namespace engine {

class AnimationSystem : public WorldSystem {
 public:
  SystemOrder order() const override { return SystemOrder::Animation; }
  void animate(World& world, float dt) override;
};

}  // namespace engine

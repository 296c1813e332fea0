#include "engine/media/anim/AnimationSystem.h"

#include "engine/core/World.h"
#include "engine/media/anim/Animator.h"

namespace engine {

void AnimationSystem::animate(World& world, float dt) {
  // Handles, because an animation event may disable or destroy any animator.
  std::vector<Ref<Animator>> animators;
  for (Animator* a : Animator::enabledAnimators(world)) animators.emplace_back(a);
  for (auto& a : animators)
    if (a && a->isActiveAndEnabled()) a->advance(dt);
}

}  // namespace engine

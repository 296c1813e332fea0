#include "engine/media/particles/ParticleService.h"

#include "engine/core/World.h"
#include "engine/media/particles/ParticleSystem.h"

namespace engine {

void ParticleService::particles(World& world, float dt) {
  // Handles, because a collision hook may disable or destroy any system.
  std::vector<Ref<ParticleSystem>> list;
  for (ParticleSystem* s : ParticleSystem::enabledSystems(world)) list.emplace_back(s);
  for (auto& s : list)
    if (s && s->isActiveAndEnabled()) s->simulate(dt, query_);
}

}  // namespace engine

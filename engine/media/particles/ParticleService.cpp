/*
 * Steps the enabled particle systems of a world once per call, giving each the same collision
 * query. A query set from outside wins; otherwise an adapter over the world's physics is built on
 * first need and kept. With neither, particles move without colliding.
 */
#include "engine/media/particles/ParticleService.h"

#include "engine/core/World.h"
#include "engine/media/particles/ParticleCollisionQuery.h"
#include "engine/media/particles/ParticleSystem.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// Segments against the world's colliders; particles pass through triggers.
class PhysicsQuery final : public ParticleCollisionQuery {
 public:
  explicit PhysicsQuery(PhysicsWorld& physics) : physics_(physics) {}
  std::optional<ParticleHit> firstHit(Vec3 from, Vec3 to, std::uint32_t layerMask) override {
    RaycastHit hit;
    if (!physics_.linecast(from, to, hit, layerMask, QueryTriggers::Ignore)) return std::nullopt;
    return ParticleHit{hit.point, hit.normal, hit.object.get()};
  }

 private:
  PhysicsWorld& physics_;
};
}  // namespace

// Defined here because the unique_ptr member needs the complete query type, which the header only
// declares.
ParticleService::ParticleService() = default;
ParticleService::~ParticleService() = default;

void ParticleService::particles(World& world, float dt) {
  ParticleCollisionQuery* query = query_;
  if (!query) {
    if (!physics_)
      if (auto* physics = world.system<PhysicsWorld>()) physics_ = std::make_unique<PhysicsQuery>(*physics);
    query = physics_.get();
  }
  // Handles, because a collision hook may disable or destroy any system.
  std::vector<Ref<ParticleSystem>> list;
  // A snapshot: a system that a hook enables meanwhile waits for the next call.
  for (ParticleSystem* s : ParticleSystem::enabledSystems(world)) list.emplace_back(s);
  for (auto& s : list)
    if (s && s->isActiveAndEnabled()) s->simulate(dt, query);
}

}  // namespace engine

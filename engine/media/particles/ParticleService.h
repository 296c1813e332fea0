#pragma once
// The particles phase: steps every enabled particle system of the world and lets their
// particles collide with what the collision query sees.

#include "engine/core/System.h"

namespace engine {

class ParticleCollisionQuery;

class ParticleService : public WorldSystem {
 public:
  // The physics world installs its query; without one, particles pass through everything.
  void setCollisionQuery(ParticleCollisionQuery* query) { query_ = query; }
  ParticleCollisionQuery* collisionQuery() const { return query_; }

  void particles(World& world, float dt) override;

 private:
  ParticleCollisionQuery* query_ = nullptr;
};

}  // namespace engine

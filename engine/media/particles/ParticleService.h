#pragma once
// The particles phase: steps every enabled particle system of the world and lets their
// particles collide with the world's physics.

#include <memory>

#include "engine/core/System.h"

namespace engine {

class ParticleCollisionQuery;

class ParticleService : public WorldSystem {
 public:
  ParticleService();
  ~ParticleService() override;

  // What particles collide with: by default the world's physics (nothing while the world has
  // none); another query replaces it, null restores the default.
  void setCollisionQuery(ParticleCollisionQuery* query) { query_ = query; }
  ParticleCollisionQuery* collisionQuery() const { return query_; }

  SystemOrder order() const override { return SystemOrder::Particles; }
  void particles(World& world, float dt) override;

 private:
  ParticleCollisionQuery* query_ = nullptr;
  std::unique_ptr<ParticleCollisionQuery> physics_;
};

}  // namespace engine

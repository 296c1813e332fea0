#pragma once
// What the particle simulation asks of the physics world: the first surface a particle meets
// on its way through one step.

#include <cstdint>
#include <optional>

#include "engine/math/Vec.h"

namespace engine {

class GameObject;

struct ParticleHit {
  Vec3 point;
  Vec3 normal;
  GameObject* object = nullptr;  // the object that was hit
};

class ParticleCollisionQuery {
 public:
  virtual ~ParticleCollisionQuery() = default;
  // The first hit on the segment from `from` to `to` against the layers of the mask, or none.
  virtual std::optional<ParticleHit> firstHit(Vec3 from, Vec3 to, std::uint32_t layerMask) = 0;
};

}  // namespace engine

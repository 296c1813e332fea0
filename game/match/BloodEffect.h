#pragma once
// A spray of blood: wherever one of its particles hits something, a copy of the decal template
// is left there, facing along the surface's normal.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/media/particles/ParticleSystem.h"

namespace game {

class BloodEffect : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> Particles;  // on the effect's own object, found at start
  std::vector<engine::ParticleCollisionEvent> Collisions;
  engine::Ref<engine::GameObject> DecalTemplate;

  void onStart() override;
  void onParticleCollision(engine::GameObject& other) override;
};

}  // namespace game

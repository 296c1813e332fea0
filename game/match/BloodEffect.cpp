/*
 * Turns each collision that the particle system reports with an object into an active copy of the
 * decal template, reusing one list for the events.
 */
#include "game/match/BloodEffect.h"

#include "engine/core/World.h"
#include "engine/math/Quat.h"

namespace game {

void BloodEffect::onStart() {
  Particles = getComponent<engine::ParticleSystem>();
  Collisions.clear();
}

void BloodEffect::onParticleCollision(engine::GameObject& other) {
  engine::ParticleSystem* particles = Particles.get();
  engine::GameObject* original = DecalTemplate.get();
  if (!particles || !original) return;
  const int n = particles->getCollisionEvents(other, Collisions);
  // The second bound keeps the index inside the list even if the reported count is larger.
  for (int i = 0; i < n && i < static_cast<int>(Collisions.size()); ++i) {
    const engine::ParticleCollisionEvent& e = Collisions[static_cast<std::size_t>(i)];
    engine::GameObject& copy =
        world().instantiate(*original, e.intersection, engine::lookRotation(e.normal, engine::Vec3::up()));
    copy.setActive(true);
  }
}

}  // namespace game

/*
 * Spawns a ring of short-lived physics cubes on each pointer release. The ring size is one number
 * per world, which the slider handler writes and SpawnCubes reads; the label is refreshed at start
 * and after each slider change.
 */
#include "game/menu/CubeRingSpawner.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/media/render/Primitives.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/Slider.h"
#include "engine/physics/Rigidbody.h"

namespace game {

// Returns a reference, so SetCubeCount can assign through it.
int& CubeRingSpawner::CubeCount() {
  // One count for every spawner of the world.
  struct Count {
    int value = kStartCount;
  };
  static engine::PerWorld<Count> count;
  return count->value;
}

void CubeRingSpawner::onStart() {
  if (!CountText) {
    engine::log::error("Missing Text component reference! Disabling script!");
    setEnabled(false);
    return;
  }
  showCount();
}

void CubeRingSpawner::showCount() {
  if (CountText) CountText->setText(std::to_string(CubeCount()));
}

void CubeRingSpawner::onPointerUp() { SpawnCubes(); }

void CubeRingSpawner::SpawnCubes() {
  const int count = CubeCount();
  const engine::Renderer* own = getComponent<engine::Renderer>();
  engine::Random& random = world().random();
  // A count of zero or less skips the loop, so the division by count never sees zero.
  for (int i = 0; i < count; ++i) {
    engine::GameObject& cube = engine::createPrimitive(world(), engine::PrimitiveType::Cube);
    // Degrees turned into radians: with 20 cubes, i = 5 gives 90 degrees, which puts the cube at x
    // = 3, z = 0 from its starting position.
    const float angle = static_cast<float>(i) * 360.0f / static_cast<float>(count) * 3.14159265358979f / 180.0f;
    cube.transform().setPosition(cube.transform().position() +
                                 engine::Vec3{kRadius * std::sin(angle), kHeight, kRadius * std::cos(angle)});
    cube.addComponent<engine::Rigidbody>();
    if (own && own->sharedMaterial()) {
      // A material of the cube's own, which goes with the cube.
      auto material = std::make_shared<engine::Material>(*own->sharedMaterial());
      // Separate declarators fix the order of the three draws as red, green, blue.
      const float r = random.value(), g = random.value(), b = random.value();
      material->setColor({r, g, b, 1});
      if (auto* renderer = cube.getComponent<engine::Renderer>()) renderer->setSharedMaterial(std::move(material));
    }
    world().destroy(cube, kCubeSeconds);
  }
}

void CubeRingSpawner::SetCubeCount(engine::Slider& slider) {
  const float v = slider.value();
  // Converting a float outside the range of int is undefined, so the value is clamped to a billion
  // either way first, and NaN or infinity becomes 0. Fractions are cut off: 7.9 gives 7.
  CubeCount() = std::isfinite(v) ? static_cast<int>(std::fmin(std::fmax(v, -1e9f), 1e9f)) : 0;
  showCount();
}

}  // namespace game

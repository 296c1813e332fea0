#pragma once
// A demonstration object for debugging physics and drawing.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

namespace game {

// A demonstration object: a click drops a ring of coloured cubes with physics around the world's
// vertical; a slider sets how many cubes a ring has, for every spawner of the world.
class CubeRingSpawner : public engine::Component {
 public:
  static constexpr int kStartCount = 20;
  static constexpr float kRadius = 3;
  static constexpr float kHeight = 3;
  static constexpr float kCubeSeconds = 3;

  engine::Ref<engine::Text> CountText;

  static int& CubeCount();

  void onStart() override;
  void onPointerUp() override;
  void SpawnCubes();
  void SetCubeCount(engine::Slider& slider);

 private:
  void showCount();
};

}  // namespace game

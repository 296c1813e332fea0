#pragma once
// A developer's frame-rate graph in world space: a scrolling line of the frame rate, the lowest
// and highest rate seen and the number of samples, driven from the keyboard. It survives scene
// loads; one copy per world.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/math/Vec.h"
#include "engine/media/input/KeyCode.h"

namespace engine {
class Camera;
class LineRenderer;
class WorldText;
}  // namespace engine

namespace game {

class FpsGraph : public engine::Component {
 public:
  engine::Ref<engine::LineRenderer> Line;
  engine::Ref<engine::WorldText> RangeText;
  engine::Ref<engine::WorldText> SamplesText;
  engine::KeyCode ToggleKey = engine::KeyCode::F;
  engine::KeyCode ResetKey = engine::KeyCode::R;
  engine::KeyCode PauseKey = engine::KeyCode::P;
  std::vector<engine::Vec3> Points;
  int SampleCount = 100;
  float GraphWidth = 14;
  float Step = 0;
  bool Running = false;
  int MinFps = 1000;
  int MaxFps = 0;
  int LowerSampleLimit = 50;
  int UpperSampleLimit = 200;

  void onStart() override;
  void onUpdate() override;
  void ResetGraph();

  // The live graph of the current world, if any.
  static FpsGraph* Instance() { return instance_->get(); }

 private:
  engine::Camera* graphCamera() const;
  void showCamera();
  void sample();

  static inline engine::PerWorld<engine::Ref<FpsGraph>> instance_;
};

}  // namespace game

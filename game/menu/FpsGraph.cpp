#include "game/menu/FpsGraph.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/LineRenderer.h"
#include "engine/media/render/WorldText.h"

namespace game {

namespace {

// A frame rate as a whole number, clamped first: a frame of a few nanoseconds has a rate beyond
// what an integer holds.
int wholeRate(float fps) {
  constexpr float kLimit = 1e9f;
  return static_cast<int>(std::fmin(std::fmax(fps, 0.0f), kLimit));
}

}  // namespace

void FpsGraph::onStart() {
  // The menu is loaded again after every match; the graph kept from the first load stays.
  if (FpsGraph* kept = Instance(); kept && kept != this) {
    // Switched off at once: destruction waits for the end of the frame, and until then its
    // camera would draw over the scene.
    gameObject().setActive(false);
    world().destroy(gameObject());
    return;
  }
  if (!Line) engine::log::error("Missing LineRenderer component reference! Disabling script!");
  if (!RangeText) engine::log::error("Missing TextMesh component reference! Disabling script!");
  if (!SamplesText) engine::log::error("Missing TextMesh component reference! Disabling script!");
  if (!Line || !RangeText || !SamplesText) {
    setEnabled(false);
    return;
  }
  *instance_ = this;
  world().keepAcrossLoads(gameObject());
  ResetGraph();
  showCamera();
}

engine::Camera* FpsGraph::graphCamera() const { return gameObject().getComponentInChildren<engine::Camera>(true); }

void FpsGraph::showCamera() {
  if (engine::Camera* camera = graphCamera()) camera->setEnabled(Running);
}

void FpsGraph::ResetGraph() {
  // At least one sample, so that the step between samples is defined.
  if (SampleCount < 1) SampleCount = 1;
  Step = GraphWidth / static_cast<float>(SampleCount);
  Points.assign(static_cast<std::size_t>(SampleCount), {});
  for (int i = 0; i < SampleCount; ++i) Points[static_cast<std::size_t>(i)] = {-GraphWidth / 2 + Step * i, -3, 0.5f};
  if (Line) {
    Line->useWorldSpace = false;
    Line->setPositions(Points);
  }
  if (SamplesText) SamplesText->setText(std::to_string(SampleCount));
}

void FpsGraph::sample() {
  const float dt = world().time().deltaTime;
  if (!(dt > 0)) return;  // a frame that took no time has no rate
  const float fps = 1 / dt;
  for (std::size_t i = 0; i + 1 < Points.size(); ++i) Points[i].y = Points[i + 1].y;
  if (!Points.empty()) Points.back().y = fps * 0.06666667f - 3;
  Line->setPositions(Points);
  bool changed = false;
  if (fps > static_cast<float>(MaxFps)) {
    MaxFps = wholeRate(fps);
    changed = true;
  }
  if (fps < static_cast<float>(MinFps)) {
    MinFps = wholeRate(fps);
    changed = true;
  }
  if (changed) RangeText->setText(std::to_string(MinFps) + " / " + std::to_string(MaxFps));
}

void FpsGraph::onUpdate() {
  if (Running) sample();
  const engine::Input& input = engine::Input::of(world());
  if (input.getKeyDown(ToggleKey)) {
    Running = !Running;
    showCamera();
  } else if (input.getKeyDown(ResetKey)) {
    MinFps = 1000;
    MaxFps = 0;
    ResetGraph();
  } else if (input.getKeyDown(PauseKey) && graphCamera() && graphCamera()->enabled()) {
    Running = !Running;
  } else if (input.getKeyDown(engine::KeyCode::KeypadMinus)) {
    if (SampleCount >= LowerSampleLimit) {
      SampleCount /= 2;
      ResetGraph();
    }
  } else if (input.getKeyDown(engine::KeyCode::KeypadPlus)) {
    if (SampleCount <= UpperSampleLimit && SampleCount <= std::numeric_limits<int>::max() / 2) {
      SampleCount *= 2;
      ResetGraph();
    }
  }
}

}  // namespace game

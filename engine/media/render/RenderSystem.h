#pragma once
// The render phase: gathers what is visible this frame and hands it to a backend. The headless
// backend keeps the last frame for tests; a windowed backend draws it.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/System.h"
#include "engine/math/Color.h"

namespace engine {

class Camera;
class LineRenderer;
class Renderer;
class WorldText;

struct FrameView {
  struct View {
    const Camera* camera;
    float fieldOfView;
  };
  std::vector<View> cameras;        // in drawing order (ascending depth)
  std::vector<const Renderer*> renderers;  // mesh renderers and line renderers
  std::vector<const WorldText*> texts;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Called once a frame in the render phase; the pointers are valid during the call only.
  virtual void draw(const FrameView& frame) = 0;
};

// Keeps a plain summary of the last frame drawn.
class HeadlessRenderBackend : public RenderBackend {
 public:
  struct Draw {
    std::string object;
    std::string material;  // empty without a material
    Color color;
  };
  void draw(const FrameView& frame) override;

  int frames() const { return frames_; }
  const std::vector<Draw>& lastDraws() const { return draws_; }
  const std::vector<std::string>& lastTexts() const { return texts_; }
  float lastMainFieldOfView() const { return mainFov_; }

 private:
  int frames_ = 0;
  std::vector<Draw> draws_;
  std::vector<std::string> texts_;
  float mainFov_ = 0;
};

class RenderSystem : public WorldSystem {
 public:
  // Without a backend the system draws to a headless one.
  explicit RenderSystem(std::unique_ptr<RenderBackend> backend = nullptr);
  SystemOrder order() const override { return SystemOrder::Rendering; }
  void render(World& world) override;

  RenderBackend& backend() { return *backend_; }
  // Replaces the backend (a window's renderer); null restores a headless one.
  void setBackend(std::unique_ptr<RenderBackend> backend);

 private:
  std::unique_ptr<RenderBackend> backend_;
  // Kept between frames, so that a steady frame allocates nothing.
  FrameView frame_;
  std::vector<Camera*> cameras_;
  std::vector<Renderer*> renderers_;
  std::vector<WorldText*> texts_;
};

}  // namespace engine

/*
 * Collects the world's cameras, visible renderers and visible texts each frame into one reused
 * view and passes it to the backend. Cameras are put in ascending depth before the call. The lists
 * hold plain pointers and are refilled on each render, so the headless backend copies the names,
 * colours and texts it wants to keep.
 */
#include "engine/media/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/render/WorldText.h"

namespace engine {

void HeadlessRenderBackend::draw(const FrameView& frame) {
  ++frames_;
  draws_.clear();
  texts_.clear();
  for (const Renderer* r : frame.renderers) {
    const auto& m = r->sharedMaterial();
    draws_.push_back({r->gameObject().name(), m ? m->name() : std::string(), m ? m->color() : Color::white()});
  }
  for (const WorldText* t : frame.texts) texts_.push_back(t->text());
  mainFov_ = 0;
  // Each main-tagged camera overwrites the value, so the last one in depth order wins; without one
  // it stays 0.
  for (const auto& v : frame.cameras)
    if (v.camera->gameObject().compareTag(Camera::kMainCameraTag)) mainFov_ = v.fieldOfView;
}

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<HeadlessRenderBackend>()) {}

void RenderSystem::setBackend(std::unique_ptr<RenderBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<HeadlessRenderBackend>();
}

void RenderSystem::render(World& world) {
  FrameView& frame = frame_;
  // Clearing keeps the capacity of the vectors, which lets the next frame fill them without a new
  // buffer.
  frame.cameras.clear();
  frame.renderers.clear();
  frame.texts.clear();
  Camera::all(world, cameras_);
  for (Camera* c : cameras_) frame.cameras.push_back({c, c->fieldOfView()});
  // Insertion keeps equal depths in the order they were enabled, without a buffer.
  for (std::size_t i = 1; i < frame.cameras.size(); ++i)
    for (std::size_t j = i; j > 0 && frame.cameras[j].camera->depth < frame.cameras[j - 1].camera->depth; --j)
      std::swap(frame.cameras[j], frame.cameras[j - 1]);
  world.findAll(renderers_);
  for (Renderer* r : renderers_)
    if (r->visible()) frame.renderers.push_back(r);
  world.findAll(texts_);
  for (WorldText* t : texts_)
    if (t->visible()) frame.texts.push_back(t);
  backend_->draw(frame);
}

}  // namespace engine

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
  for (const auto& v : frame.cameras)
    if (v.camera->gameObject().compareTag(Camera::kMainCameraTag)) mainFov_ = v.fieldOfView;
}

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<HeadlessRenderBackend>()) {}

void RenderSystem::setBackend(std::unique_ptr<RenderBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<HeadlessRenderBackend>();
}

void RenderSystem::render(World& world) {
  FrameView frame;
  for (Camera* c : Camera::all(world)) frame.cameras.push_back({c, c->fieldOfView()});
  std::stable_sort(frame.cameras.begin(), frame.cameras.end(),
                   [](const FrameView::View& a, const FrameView::View& b) { return a.camera->depth < b.camera->depth; });
  for (Renderer* r : world.findAll<Renderer>())
    if (r->visible()) frame.renderers.push_back(r);
  for (WorldText* t : world.findAll<WorldText>())
    if (t->visible()) frame.texts.push_back(t);
  backend_->draw(frame);
}

}  // namespace engine

/*
 * Switches a renderer between a shared material and its own copy; owned_ tells which one the
 * pointer holds.
 */
#include "engine/media/render/Renderer.h"

namespace engine {

Renderer::Renderer(const Renderer& other)
    : Component(other), material_(other.material_), mesh_(other.mesh_), owned_(false) {}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  owned_ = false;
}

Material& Renderer::material() {
  if (!owned_) {
    // The copy replaces the shared pointer, so sharedMaterial() returns it too.
    material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>("Default");
    owned_ = true;
  }
  return *material_;
}

}  // namespace engine

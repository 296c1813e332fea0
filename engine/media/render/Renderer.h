#pragma once
// Draws its object's mesh with a material. Switched off through the component's enabled flag.

#include <memory>

#include "engine/core/Component.h"
#include "engine/media/render/Material.h"
#include "engine/media/render/Mesh.h"

namespace engine {

class Renderer : public Component {
 public:
  Renderer() = default;
  // A copy shares the original's material: an own copy belongs to one renderer only.
  Renderer(const Renderer& other);

  // The material as shared with other renderers; setting it ends any own copy.
  const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
  void setSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own copy, made from the shared material on first use, so that changing it
  // leaves every other renderer as it was.
  Material& material();
  bool ownsMaterial() const { return owned_; }

  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  void setMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

  // Drawn this frame: the object is active and the renderer enabled.
  bool visible() const { return isActiveAndEnabled(); }

 private:
  std::shared_ptr<Material> material_;
  std::shared_ptr<Mesh> mesh_;
  bool owned_ = false;
};

}  // namespace engine

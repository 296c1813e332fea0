#pragma once
// Static level geometry: a triangle mesh. It never joins a rigid body (a mesh under a body
// stays static geometry that follows its transform).

#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider final : public Collider {
 public:
  MeshCollider() = default;
  ColliderShape shape() const override { return ColliderShape::Mesh; }

  // Vertices in the object's local space; three indices per triangle. A mesh with an index
  // out of range, a non-finite vertex or an index count that is not a multiple of three is
  // refused (false) and the collider keeps its previous mesh.
  bool setMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }

 private:
  std::vector<Vec3> vertices_;
  std::vector<std::uint32_t> indices_;
};

}  // namespace engine

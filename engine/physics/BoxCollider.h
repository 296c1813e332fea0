#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
 public:
  BoxCollider() = default;
  explicit BoxCollider(Vec3 size) { setSize(size); }
  ColliderShape shape() const override { return ColliderShape::Box; }

  // Full edge lengths in the object's local space, scaled by the object's scale. A negative or
  // non-finite size is ignored; a zero edge is built as a sliver 0.001 thick.
  Vec3 size() const { return size_; }
  void setSize(Vec3 size);

 private:
  Vec3 size_{1, 1, 1};
};

}  // namespace engine

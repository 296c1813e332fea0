#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
 public:
  SphereCollider() = default;
  explicit SphereCollider(float radius) { setRadius(radius); }
  ColliderShape shape() const override { return ColliderShape::Sphere; }

  // Scaled by the largest axis of the object's scale. A negative or non-finite radius is
  // ignored; zero is built as 0.001.
  float radius() const { return radius_; }
  void setRadius(float radius);

 private:
  float radius_ = 0.5f;
};

}  // namespace engine

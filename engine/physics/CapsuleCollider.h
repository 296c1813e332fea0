#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider final : public Collider {
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };

  CapsuleCollider() = default;
  CapsuleCollider(float radius, float height) {
    setRadius(radius);
    setHeight(height);
  }
  ColliderShape shape() const override { return ColliderShape::Capsule; }

  // Height is the full length, both caps included; a height below twice the radius makes a
  // sphere. Negative or non-finite values are ignored; zero is built as 0.001.
  float radius() const { return radius_; }
  void setRadius(float radius);
  float height() const { return height_; }
  void setHeight(float height);
  Axis direction() const { return direction_; }
  void setDirection(Axis axis);

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  Axis direction_ = Axis::Y;
};

}  // namespace engine

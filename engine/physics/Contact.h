#pragma once
// What a contact notification tells a component: seen from the receiving object's side.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vec.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
  Vec3 point;
  Vec3 normal;  // from the other collider towards this one
  float separation = 0;  // negative while the surfaces overlap
};

struct Contact {
  Ref<Collider> collider;       // this side's collider
  Ref<Collider> otherCollider;  // reads as absent when the other side is gone (an end)
  Ref<Rigidbody> otherRigidbody;
  Ref<GameObject> otherObject;  // the other body's object, else the other collider's
  // The other side's velocity minus this side's, taken before the step that made the contact:
  // a body that lands on the floor sees +y.
  Vec3 relativeVelocity;
  std::vector<ContactPoint> points;  // empty in an end notification
};

}  // namespace engine

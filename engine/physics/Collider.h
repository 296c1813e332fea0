#pragma once
// The base of every collider: a shape on a game object that bodies collide with and casts hit.
//
// A collider belongs to the nearest rigid body on its own object or an ancestor; without one
// it is static geometry that follows its transform. Switching `enabled` or the trigger flag,
// or changing a size, takes effect for the next physics step and the next query.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Vec.h"

namespace engine {

class Rigidbody;
namespace detail {
struct ColliderRec;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
 public:
  ~Collider() override;

  virtual ColliderShape shape() const = 0;

  // A trigger reports enter, stay and exit and never pushes anything.
  bool isTrigger() const { return trigger_; }
  void setTrigger(bool trigger);

  // Surface material. Two touching surfaces use the average of their values.
  // Defaults: friction 0.6 (a body walks without sliding), bounciness 0 (no bounce).
  float friction() const { return friction_; }
  void setFriction(float friction);      // negative or non-finite: ignored
  float bounciness() const { return bounciness_; }
  void setBounciness(float bounciness);  // clamped to [0, 1]; non-finite: ignored

  // Offset of the shape from the object's origin, in the object's local space.
  Vec3 center() const { return center_; }
  void setCenter(Vec3 center);  // non-finite: ignored

  // The rigid body this collider belongs to, while both take part in the simulation.
  Rigidbody* attachedRigidbody() const;

  void onEnable() final;
  void onDisable() final;

 protected:
  Collider() = default;
  Collider(const Collider& other);
  // A size changed: the shape is rebuilt before the next step or query.
  void shapeChanged();

 private:
  friend class PhysicsWorld;
  friend struct detail::ColliderRec;
  detail::ColliderRec* rec_ = nullptr;
  Vec3 center_{};
  float friction_ = 0.6f;
  float bounciness_ = 0;
  bool trigger_ = false;
};

}  // namespace engine

#pragma once
// A simulated body. Its colliders are those of its object and of descendants that have no body
// of their own.
//
// A dynamic body is moved by the simulation and writes its pose to its transform after each
// step; setting its transform teleports it (its velocity is kept). A kinematic body, like an
// object without a body, follows its transform and pushes dynamic bodies out of its way.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Vec.h"

namespace engine {

namespace detail {
struct BodyRec;
}

enum class ForceMode {
  Force,           // newtons, spread over the next step
  Acceleration,    // metres per second squared over the next step, whatever the mass
  Impulse,         // newton-seconds, at once: velocity += impulse / mass
  VelocityChange,  // at once: velocity += change, whatever the mass
};

enum class CollisionDetection {
  Discrete,
  // Swept against the world so that a fast body cannot pass through a thin wall in one step.
  Continuous,
  ContinuousDynamic,  // the same sweep; kept apart for scene data that names it
};

class Rigidbody final : public Component {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;

  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool kinematic);

  float mass() const { return mass_; }
  void setMass(float mass);  // non-positive or non-finite: ignored

  // Each fixed step the velocity is divided by (1 + drag x step).
  float drag() const { return drag_; }
  void setDrag(float drag);  // negative: 0; non-finite: ignored

  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);

  Vec3 velocity() const;
  void setVelocity(Vec3 v);  // non-finite: ignored; wakes the body

  // Forces and impulses; a non-finite vector is ignored. They wake a sleeping body and do
  // nothing to a kinematic one.
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);

  // Rotation about the world axes can be frozen one by one.
  void setFreezeRotation(bool x, bool y, bool z);
  void setFreezeRotation(bool all) { setFreezeRotation(all, all, all); }
  bool freezesRotation(int axis) const { return axis >= 0 && axis < 3 && freeze_[axis]; }

  CollisionDetection collisionDetection() const { return detection_; }
  void setCollisionDetection(CollisionDetection mode);

  // A sleeping body is not simulated until it is woken, hit by a moving body, pushed or given a
  // velocity. The simulation also puts bodies to sleep that have rested for a while.
  void sleep();
  void wakeUp();
  bool isSleeping() const;

  void onEnable() final;
  void onDisable() final;

 private:
  friend class PhysicsWorld;
  friend struct detail::BodyRec;
  detail::BodyRec* rec_ = nullptr;
  Vec3 velocity_{};  // kept while the body is out of the simulation
  float mass_ = 1;
  float drag_ = 0;
  bool kinematic_ = false;
  bool useGravity_ = true;
  bool freeze_[3] = {false, false, false};
  bool sleeping_ = false;
  CollisionDetection detection_ = CollisionDetection::Discrete;
};

}  // namespace engine

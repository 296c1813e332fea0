#pragma once
// Joints hold two rigid bodies together at an anchor: the body on the joint's own object and
// its connected body (or the world, when there is none). A joint acts while either body is
// dynamic; between two kinematic bodies it waits, so a ragdoll that its animation drives keeps
// its joints and folds under them once it is let go.
//
// The anchor and axis are in the joint object's local frame (unscaled); the connected body's
// side is taken from where the anchor lies when the joint enters the simulation, so the bodies
// keep the pose they had then as the joint's rest pose. Changing a setting rebuilds the joint.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vec.h"

namespace engine {

namespace detail {
struct JointRec;
}

class Rigidbody;

class Joint : public Component {
 public:
  ~Joint() override;

  Rigidbody* connectedBody() const { return connected_.get(); }
  void setConnectedBody(Rigidbody* body);

  Vec3 anchor() const { return anchor_; }
  void setAnchor(Vec3 anchor);  // non-finite: ignored
  // The hinge's axis, or the cone's twist axis; a zero or non-finite axis is ignored.
  Vec3 axis() const { return axis_; }
  void setAxis(Vec3 axis);

  // Whether the joint is in the simulation now (both bodies there, one of them dynamic).
  bool isActing() const;

  void onEnable() final;
  void onDisable() final;

 protected:
  Joint() = default;
  Joint(const Joint& other);
  void settingsChanged();

 private:
  friend class PhysicsWorld;
  friend struct detail::JointRec;
  detail::JointRec* rec_ = nullptr;
  Ref<Rigidbody> connected_;
  Vec3 anchor_{};
  Vec3 axis_{1, 0, 0};
  bool toWorld_ = true;
};

// Turns about one axis, between two angles in degrees (a knee, an elbow).
class HingeJoint final : public Joint {
 public:
  HingeJoint() = default;
  HingeJoint(const HingeJoint&) = default;

  float minAngle() const { return min_; }
  float maxAngle() const { return max_; }
  // Degrees about the axis, from the rest pose; kept within -180 to 180 and ordered.
  void setLimits(float minDegrees, float maxDegrees);

 private:
  float min_ = -90;
  float max_ = 90;
};

// Swings within a cone about its axis and twists about it within limits (a shoulder, a hip, a
// neck).
class ConeTwistJoint final : public Joint {
 public:
  ConeTwistJoint() = default;
  ConeTwistJoint(const ConeTwistJoint&) = default;

  float swingSpan1() const { return swing1_; }
  float swingSpan2() const { return swing2_; }
  float twistSpan() const { return twist_; }
  // Half-angles in degrees: the swing away from the axis in its two directions across it, and
  // the twist about it either way; kept within 0 to 180.
  void setLimits(float swingSpan1, float swingSpan2, float twistSpan);

 private:
  float swing1_ = 45;
  float swing2_ = 45;
  float twist_ = 30;
};

}  // namespace engine

/*
 * Pairs each enabled joint with a record in the physics world and turns that record into a Bullet
 * hinge or cone-twist constraint. Enabling a joint or changing a setting builds nothing at once:
 * it marks things dirty, and the next sync has syncJoint build, rebuild, enable or disable the
 * constraint. A copied joint takes the settings but not the record, so it has to enter the
 * simulation on its own.
 */
#include "engine/physics/Joint.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/physics/Internal.h"

namespace engine {

using detail::BodyRec;
using detail::JointRec;
using detail::toBt;

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// std::clamp would pass a NaN through, so a non-finite angle becomes 0; infinity gives 0 as well,
// not the nearer limit.
float clampDegrees(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

// A frame in body b's space at the world point `at` whose `along` axis (0 = x, 2 = z) is the
// world direction `axis`.
btTransform frameIn(const BodyRec& b, const btVector3& at, const btVector3& axis, int along) {
  const btVector3 from = along == 0 ? btVector3(1, 0, 0) : btVector3(0, 0, 1);
  const btQuaternion turn = shortestArcQuatNormalize2(const_cast<btVector3&>(from), const_cast<btVector3&>(axis));
  // Both bodies' frames are made from the same world point and turn, so they coincide at build
  // time and the limits count from that pose.
  return b.body->getWorldTransform().inverse() * btTransform(turn, at);
}

}  // namespace

// ---- component -------------------------------------------------------------------------------

Joint::Joint(const Joint& other)
    : Component(other),
      connected_(other.connected_),
      anchor_(other.anchor_),
      axis_(other.axis_),
      toWorld_(other.toWorld_) {}

Joint::~Joint() {
  if (rec_) rec_->impl->removeJoint(*this);
}

void Joint::onEnable() { PhysicsWorld::of(world()).impl_->addJoint(*this); }

void Joint::onDisable() {
  if (rec_) rec_->impl->removeJoint(*this);
}

void Joint::settingsChanged() {
  if (!rec_) return;
  // The first flag makes syncJoint rebuild this constraint; the second lets syncIfNeeded notice it
  // before the next step.
  rec_->dirty = true;
  rec_->impl->dirty = true;
}

void Joint::setConnectedBody(Rigidbody* body) {
  connected_ = body;
  // Remembers that the world was chosen: connected_ can also read null because its body is gone,
  // and buildConstraint must tell the two apart.
  toWorld_ = !body;
  settingsChanged();
}

void Joint::setAnchor(Vec3 anchor) {
  if (!isFinite(anchor)) return;
  anchor_ = anchor;
  settingsChanged();
}

void Joint::setAxis(Vec3 axis) {
  if (!isFinite(axis) || !(length(axis) > 1e-6f)) return;
  axis_ = normalized(axis);
  settingsChanged();
}

bool Joint::isActing() const {
  if (rec_ && rec_->impl->dirty) rec_->impl->syncIfNeeded();
  return rec_ && rec_->constraint && rec_->constraint->isEnabled();
}

void HingeJoint::setLimits(float minDegrees, float maxDegrees) {
  const float lo = clampDegrees(minDegrees, -180, 180), hi = clampDegrees(maxDegrees, -180, 180);
  // Swapped limits are put in order: (30, -200) is clamped to 30 and -180, then stored as -180 to
  // 30.
  min_ = std::min(lo, hi);
  max_ = std::max(lo, hi);
  settingsChanged();
}

void ConeTwistJoint::setLimits(float swingSpan1, float swingSpan2, float twistSpan) {
  swing1_ = clampDegrees(swingSpan1, 0, 180);
  swing2_ = clampDegrees(swingSpan2, 0, 180);
  twist_ = clampDegrees(twistSpan, 0, 180);
  settingsChanged();
}

// ---- simulation ------------------------------------------------------------------------------

void PhysicsWorld::Impl::addJoint(Joint& j) {
  if (j.rec_) return;
  auto rec = std::make_unique<JointRec>();
  rec->impl = this;
  rec->joint = &j;
  rec->index = joints.size();
  j.rec_ = rec.get();
  joints.push_back(std::move(rec));
  dirty = true;
}

void PhysicsWorld::Impl::removeJoint(Joint& j) {
  JointRec* rec = j.rec_;
  if (!rec) return;
  // Bullet holds a raw pointer to the constraint, so it leaves the world before the record that
  // owns it is freed.
  dropConstraint(*rec);
  j.rec_ = nullptr;
  detail::swapRemove(joints, rec->index);
  dirty = true;
}

void PhysicsWorld::Impl::dropConstraint(JointRec& j) {
  if (j.constraint) dynamics.removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.a = j.b = nullptr;
}

void PhysicsWorld::Impl::buildConstraint(JointRec& j) {
  dropConstraint(j);
  // Cleared even if nothing gets built; syncJoint tries again on each sync while there is no
  // constraint.
  j.dirty = false;
  Joint& joint = *j.joint;
  auto it = bodyByObject.find(&joint.gameObject());
  BodyRec* a = it == bodyByObject.end() ? nullptr : it->second;
  Rigidbody* other = joint.connectedBody();
  BodyRec* b = other ? other->rec_ : nullptr;
  // A connected body that is gone leaves the joint idle rather than pinning it to the world.
  if (!a || (!joint.toWorld_ && !b) || a == b) return;

  const btVector3 at = toBt(joint.transform().transformPoint(joint.anchor()));
  const btVector3 axis = toBt(joint.transform().transformDirection(joint.axis())).normalized();
  if (auto* hinge = dynamic_cast<HingeJoint*>(&joint)) {
    // Bullet's hinge turns about the z axis of its frame and its cone twists about x, hence 2 here
    // and 0 below.
    const btTransform fa = frameIn(*a, at, axis, 2);
    std::unique_ptr<btHingeConstraint> c;
    if (b)
      c = std::make_unique<btHingeConstraint>(*a->body, *b->body, fa, frameIn(*b, at, axis, 2));
    else
      c = std::make_unique<btHingeConstraint>(*a->body, fa);
    c->setLimit(hinge->minAngle() * kDegToRad, hinge->maxAngle() * kDegToRad);
    j.constraint = std::move(c);
  } else if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint)) {
    const btTransform fa = frameIn(*a, at, axis, 0);
    std::unique_ptr<btConeTwistConstraint> c;
    if (b)
      c = std::make_unique<btConeTwistConstraint>(*a->body, *b->body, fa, frameIn(*b, at, axis, 0));
    else
      c = std::make_unique<btConeTwistConstraint>(*a->body, fa);
    c->setLimit(cone->swingSpan1() * kDegToRad, cone->swingSpan2() * kDegToRad, cone->twistSpan() * kDegToRad);
    j.constraint = std::move(c);
  }
  if (!j.constraint) return;
  // syncJoint compares these with the current bodies, and removeBody searches them for constraints
  // to drop.
  j.a = a;
  j.b = b;
  // Joined limbs overlap at the joint; they must not push each other apart.
  dynamics.addConstraint(j.constraint.get(), true);
}

void PhysicsWorld::Impl::syncJoint(JointRec& j) {
  Joint& joint = *j.joint;
  auto it = bodyByObject.find(&joint.gameObject());
  BodyRec* a = it == bodyByObject.end() ? nullptr : it->second;
  Rigidbody* other = joint.connectedBody();
  BodyRec* b = other ? other->rec_ : nullptr;
  if (j.dirty || !j.constraint || a != j.a || b != j.b) buildConstraint(j);
  if (!j.constraint) return;
  const bool acts = j.a->dynamic() || (j.b && j.b->dynamic());
  if (acts != j.constraint->isEnabled()) {
    j.constraint->setEnabled(acts);
    // Bodies that slept under the old state are woken, so that they respond to the joint as it is
    // now.
    j.a->body->activate(true);
    if (j.b) j.b->body->activate(true);
  }
}

}  // namespace engine

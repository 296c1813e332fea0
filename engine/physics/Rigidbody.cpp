/*
 * Keeps a body's settings in the component and passes them on to its Bullet body while one exists.
 * Enabling registers the component with the physics world, and disabling or destroying it removes
 * it again. A null rec_ means the body is out of the simulation: setters then only store values,
 * and velocity and sleep state are held in velocity_ and sleeping_. Otherwise those two are read
 * from and written to Bullet directly.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/physics/Internal.h"

namespace engine {

using detail::fromBt;
using detail::toBt;

// rec_, velocity_ and sleeping_ keep their defaults, so a copy starts unregistered, at rest and
// awake.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass_(other.mass_),
      drag_(other.drag_),
      kinematic_(other.kinematic_),
      useGravity_(other.useGravity_),
      freeze_{other.freeze_[0], other.freeze_[1], other.freeze_[2]},
      detection_(other.detection_) {}

Rigidbody::~Rigidbody() {
  if (rec_) rec_->impl->removeBody(*this);
}

void Rigidbody::onEnable() { PhysicsWorld::of(world()).impl_->addBody(*this); }

void Rigidbody::onDisable() {
  if (rec_) rec_->impl->removeBody(*this);
}

void Rigidbody::setKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  if (!rec_) return;
  rec_->impl->applyKinematic(*rec_);
  rec_->impl->addToWorld(*rec_);
  rec_->impl->dirty = true;
}

void Rigidbody::setMass(float mass) {
  if (!std::isfinite(mass) || !(mass > 0)) return;
  mass_ = mass;
  if (rec_) rec_->impl->applyMass(*rec_);
}

void Rigidbody::setDrag(float drag) {
  if (std::isnan(drag) || std::isinf(drag)) return;
  drag_ = drag < 0 ? 0 : drag;
}

void Rigidbody::setUseGravity(bool use) {
  useGravity_ = use;
  if (rec_) {
    rec_->impl->applyGravity(*rec_);
    // Bullet does not move a sleeping body, so without this a resting one would hang in place
    // after gravity is switched on.
    rec_->body->activate(true);
  }
}

Vec3 Rigidbody::velocity() const { return rec_ ? fromBt(rec_->body->getLinearVelocity()) : velocity_; }

void Rigidbody::setVelocity(Vec3 v) {
  if (!isFinite(v) || kinematic_) return;
  if (!rec_) {
    velocity_ = v;
    sleeping_ = false;
    return;
  }
  rec_->body->activate(true);
  rec_->body->setLinearVelocity(toBt(v));
}

void Rigidbody::addForce(Vec3 f, ForceMode mode) {
  if (!isFinite(f) || kinematic_) return;
  if (!rec_) {
    // Out of the simulation only the immediate modes have something to change.
    if (mode == ForceMode::Impulse) velocity_ += f / mass_;
    if (mode == ForceMode::VelocityChange) velocity_ += f;
    return;
  }
  btRigidBody& body = *rec_->body;
  body.activate(true);
  switch (mode) {
    case ForceMode::Force: body.applyCentralForce(toBt(f)); break;
    // Multiplying by the mass cancels Bullet's division by it: 3 m/s² on a mass of 2 is a force of
    // 6.
    case ForceMode::Acceleration: body.applyCentralForce(toBt(f * mass_)); break;
    case ForceMode::Impulse: body.applyCentralImpulse(toBt(f)); break;
    case ForceMode::VelocityChange: body.setLinearVelocity(body.getLinearVelocity() + toBt(f)); break;
  }
}

void Rigidbody::setFreezeRotation(bool x, bool y, bool z) {
  freeze_[0] = x;
  freeze_[1] = y;
  freeze_[2] = z;
  if (!rec_) return;
  rec_->body->setAngularFactor(btVector3(x ? 0 : 1, y ? 0 : 1, z ? 0 : 1));
  // The angular factor only blocks later changes; spin the body already has about a frozen axis
  // must be cleared here.
  btVector3 w = rec_->body->getAngularVelocity();
  rec_->body->setAngularVelocity(btVector3(x ? 0 : w.x(), y ? 0 : w.y(), z ? 0 : w.z()));
}

void Rigidbody::setCollisionDetection(CollisionDetection mode) {
  detection_ = mode;
  if (rec_) rec_->impl->applyDetection(*rec_);
}

void Rigidbody::sleep() {
  if (kinematic_) return;
  if (!rec_) {
    sleeping_ = true;
    return;
  }
  btRigidBody& body = *rec_->body;
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
  sleeping_ = false;
  if (rec_ && !kinematic_) rec_->body->activate(true);
}

bool Rigidbody::isSleeping() const {
  if (kinematic_) return false;
  // A body that Bullet is merely about to deactivate still counts as awake.
  return rec_ ? rec_->body->getActivationState() == ISLAND_SLEEPING : sleeping_;
}

}  // namespace engine

/*
 * Setters validate their input, store it and flag the collider's record, so that a later sync
 * redoes only what changed; none of them calls Bullet directly. Enabling registers the collider
 * with the physics world, and while rec_ is null a setter changes just the stored value.
 * attachedRigidbody reads the other way, from the record back to the component.
 */
#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Internal.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {
// The member pointer picks what is redone for this collider, while impl->dirty marks the whole
// world out of date. A new record starts with its shape, home and material flags set, so values
// stored before registration still count.
void mark(detail::ColliderRec* rec, bool detail::ColliderRec::*flag) {
  if (!rec) return;
  rec->*flag = true;
  rec->impl->dirty = true;
}

bool validSize(float v, const char* what) {
  if (std::isfinite(v) && v >= 0) return true;
  log::warning(std::string("collider ") + what + " must be finite and not negative; ignored");
  return false;
}
}  // namespace

// rec_ is not copied: the copy starts unregistered, otherwise both destructors would remove the
// same record.
Collider::Collider(const Collider& other)
    : Component(other),
      center_(other.center_),
      friction_(other.friction_),
      bounciness_(other.bounciness_),
      trigger_(other.trigger_) {}

Collider::~Collider() {
  if (rec_) rec_->impl->removeCollider(*this);
}

void Collider::onEnable() { PhysicsWorld::of(world()).impl_->addCollider(*this); }

void Collider::onDisable() {
  if (rec_) rec_->impl->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) {
  if (trigger == trigger_) return;
  trigger_ = trigger;
  // A solid is a piece of its body's compound but a trigger is its own object, so switching means
  // placing it anew.
  mark(rec_, &detail::ColliderRec::homeDirty);
}

void Collider::setFriction(float friction) {
  if (!std::isfinite(friction) || friction < 0) return;
  friction_ = friction;
  mark(rec_, &detail::ColliderRec::materialDirty);
}

void Collider::setBounciness(float bounciness) {
  if (!std::isfinite(bounciness)) return;
  // 1.7 is stored as 1, -0.2 as 0.
  bounciness_ = std::fmin(std::fmax(bounciness, 0.0f), 1.0f);
  mark(rec_, &detail::ColliderRec::materialDirty);
}

void Collider::setCenter(Vec3 center) {
  if (!isFinite(center)) return;
  center_ = center;
  shapeChanged();
}

void Collider::shapeChanged() { mark(rec_, &detail::ColliderRec::shapeDirty); }

Rigidbody* Collider::attachedRigidbody() const {
  // Pending changes may alter the owning body, so sync comes before the read.
  if (rec_) rec_->impl->syncIfNeeded();
  return rec_ && rec_->body ? rec_->body->rb : nullptr;
}

void BoxCollider::setSize(Vec3 size) {
  if (!validSize(size.x, "size") || !validSize(size.y, "size") || !validSize(size.z, "size")) return;
  size_ = size;
  shapeChanged();
}

void SphereCollider::setRadius(float radius) {
  if (!validSize(radius, "radius")) return;
  radius_ = radius;
  shapeChanged();
}

void CapsuleCollider::setRadius(float radius) {
  if (!validSize(radius, "radius")) return;
  radius_ = radius;
  shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
  if (!validSize(height, "height")) return;
  height_ = height;
  shapeChanged();
}

void CapsuleCollider::setDirection(Axis axis) {
  if (axis != Axis::X && axis != Axis::Y && axis != Axis::Z) return;
  direction_ = axis;
  shapeChanged();
}

bool MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices) {
  // The vertex bound keeps accepted indices within the int that MeshData stores.
  bool ok = indices.size() % 3 == 0 && vertices.size() < (1u << 31);
  for (Vec3 v : vertices) ok = ok && isFinite(v);
  for (std::uint32_t i : indices) ok = ok && i < vertices.size();
  if (!ok) {
    log::warning("mesh of '" + gameObject().name() + "' refused: bad vertex or index");
    return false;
  }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  shapeChanged();
  return true;
}

}  // namespace engine

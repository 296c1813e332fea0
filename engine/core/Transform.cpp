/*
 * Stores a pose relative to the parent and derives world values on demand by walking up the parent
 * chain; nothing is cached. World setters convert into the parent's space and end in the local
 * setters, which reject non-finite input and stamp the change. Parent and child links are changed
 * together in setParent, which also tells the world.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// One counter for every transform of the process, so a stamp never repeats after a re-parent.
std::uint64_t g_poseCounter = 0;

// An axis scaled to zero has no inverse; giving 0 there keeps infinities and NaN out of the
// results.
Vec3 divideSafe(Vec3 v, Vec3 s) {
  auto d = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

Vec3 Transform::localEulerAngles() const { return toEuler(localRotation_); }

void Transform::setLocalPosition(Vec3 p) {
  // A bad value leaves both the old position and the old stamp, so one faulty computation cannot
  // spread to the children.
  if (!isFinite(p)) return;
  localPosition_ = p;
  version_ = ++g_poseCounter;
}

void Transform::setLocalRotation(Quat q) {
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) return;
  localRotation_ = normalized(q);
  version_ = ++g_poseCounter;
}

void Transform::setLocalScale(Vec3 s) {
  if (!isFinite(s)) return;
  localScale_ = s;
  version_ = ++g_poseCounter;
}

void Transform::setLocalEulerAngles(Vec3 degrees) { setLocalRotation(fromEuler(degrees)); }

Vec3 Transform::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

// Multiplies axis by axis and ignores rotations: a parent of 2 and a child of 3 give 6. Under a
// rotated parent with uneven scale this is only an approximation.
Vec3 Transform::lossyScale() const { return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_; }

Vec3 Transform::eulerAngles() const { return toEuler(rotation()); }

void Transform::setPosition(Vec3 p) {
  if (!isFinite(p)) return;
  setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

// Solves parent * local = q for the local rotation.
void Transform::setRotation(Quat q) { setLocalRotation(parent_ ? inverse(parent_->rotation()) * q : q); }

void Transform::setEulerAngles(Vec3 degrees) { setRotation(fromEuler(degrees)); }

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

// Scales, rotates, then moves, and hands the result to the parent. With scale 2, position (1,0,0)
// and no rotation, (3,0,0) becomes (7,0,0).
Vec3 Transform::transformPoint(Vec3 p) const {
  Vec3 local = localPosition_ + localRotation_ * scale(localScale_, p);
  return parent_ ? parent_->transformPoint(local) : local;
}

// Undoes transformPoint in reverse, outermost ancestor first: (7,0,0) from the example there gives
// (7-1)/2 = 3 again.
Vec3 Transform::inverseTransformPoint(Vec3 p) const {
  Vec3 inParent = parent_ ? parent_->inverseTransformPoint(p) : p;
  return divideSafe(inverse(localRotation_) * (inParent - localPosition_), localScale_);
}

Mat4 Transform::localToWorldMatrix() const {
  Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

void Transform::translate(Vec3 delta, Space space) {
  setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(Vec3 eulerDegrees, Space space) {
  Quat r = fromEuler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self)
    setLocalRotation(localRotation_ * r);
  else
    setRotation(r * rotation());
}

void Transform::lookAt(Vec3 worldTarget, Vec3 worldUp) {
  Vec3 dir = worldTarget - position();
  // Closer than about a millionth of a unit there is no usable direction, so the rotation is kept.
  if (sqrLength(dir) < 1e-12f) return;
  setRotation(lookRotation(dir, worldUp));
}

// A transform counts as a child of itself; setParent relies on this to refuse itself as parent.
bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::setParent(Transform* parent, bool keepWorldPose) {
  if (parent == parent_) return true;
  // Refuses a parent from below this transform, since the loop would make every walk up the chain
  // endless, and one from another world.
  if (parent && (parent->isChildOf(*this) || &parent->gameObject().world() != &owner_->world())) return false;
  // Read before the links change, because these getters go through parent_.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) {
    setPosition(worldPos);
    setRotation(worldRot);
    setLocalScale(parent_ ? divideSafe(worldScale, parent_->lossyScale()) : worldScale);
  }
  // Needed even if the local pose was kept, since a new parent changes the world pose.
  version_ = ++g_poseCounter;
  owner_->world().parentChanged(*owner_);
  return true;
}

Transform* Transform::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

int Transform::siblingIndex() const {
  if (!parent_) return owner_->world().rootIndex(*owner_);
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& list = parent_->children_;
  std::erase(list, this);
  // The index counts positions after the removal: in A, B, C, moving A to 1 gives B, A, C. Values
  // out of range go to the nearest end.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

// Goes down one name per slash and takes the first child that matches, without trying a later
// sibling of the same name if the rest fails. An empty path gives null, and a trailing slash is
// ignored.
Transform* Transform::find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->gameObject().name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return t == this ? nullptr : const_cast<Transform*>(t);
}

std::uint64_t Transform::latestStamp() { return g_poseCounter; }

// The newest stamp among this transform and its ancestors, so a moved parent shows up too: own
// stamp 5 and parent stamp 9 give 9. A caller can keep the number and compare it later to detect a
// change.
std::uint64_t Transform::changeStamp() const {
  std::uint64_t stamp = 0;
  for (const Transform* t = this; t; t = t->parent_) stamp = std::max(stamp, t->version_);
  return stamp;
}

}  // namespace engine

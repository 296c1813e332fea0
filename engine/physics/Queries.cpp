// Ray, sphere and segment casts, and the pointer ray.

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/physics/Internal.h"


namespace engine {

using detail::BodyRec;
using detail::ColliderRec;
using detail::fromBt;
using detail::toBt;

namespace {

// Distance from a point in the shape's frame to its surface; negative inside. Meshes have no
// inside.
float signedDistance(const btCollisionShape* shape, const btVector3& p) {
  // Works in the shape's own frame, so position and rotation must already be taken out of p;
  // containsStart does that.
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      const btVector3 q(std::fabs(p.x()) - h.x(), std::fabs(p.y()) - h.y(), std::fabs(p.z()) - h.z());
      const btVector3 out(std::max(q.x(), btScalar(0)), std::max(q.y(), btScalar(0)), std::max(q.z(), btScalar(0)));
      // Outside the box the first term is the distance to the nearest face, edge or corner and the
      // second is 0. Inside, `out` is zero and the least negative component of q gives the depth
      // below the nearest face. With half extents of 1, p = (2, 0, 0) gives 1 and p = (0, 0.5, 0)
      // gives -0.5.
      return out.length() + std::min(std::max(q.x(), std::max(q.y(), q.z())), btScalar(0));
    }
    case SPHERE_SHAPE_PROXYTYPE:
      return p.length() - static_cast<const btSphereShape*>(shape)->getRadius();
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(shape);
      btVector3 q = p;
      const int axis = c->getUpAxis();
      // Takes away the nearest point of the capsule's inner segment, which leaves a sphere test.
      // With half height 1 and radius 0.5, a point 1.2 up the axis leaves 0.2 and yields -0.3,
      // inside the cap.
      q[axis] -= std::clamp(p[axis], -c->getHalfHeight(), c->getHalfHeight());
      return q.length() - c->getRadius();
    }
    default:
      // Far larger than a usual cast radius, so containsStart treats the start as outside a mesh
      // or another unlisted shape.
      return 1e30f;
  }
}

// The arguments of one query after checking. Filter and both callbacks refer to the same Cast, so
// it has to outlive them.
struct Cast {
  btVector3 from, to;
  float length = 0;
  float radius = 0;  // 0 for a ray
  std::uint32_t mask = kAllLayers;
  bool hitTriggers = true;
  // Rays are traced from a little behind their start (see castRay); hits up to this fraction
  // of the traced ray lie behind the start.
  float behind = 0;
};

// How far behind its start a ray is traced. Bullet misses a convex shape when the ray starts
// within the shape's collision margin (0.04) of its surface, so a particle or a shot starting
// a hair above the ground would pass through it.
constexpr float kRayBackoff = 0.1f;

// Normalises the arguments of a cast; false when the cast can hit nothing.
bool prepare(Vec3 origin, Vec3 direction, float maxDistance, Cast& cast) {
  if (!isFinite(origin) || !isFinite(direction) || std::isnan(maxDistance) || !(maxDistance > 0)) return false;
  const Vec3 dir = normalized(direction);
  if (dir == Vec3{}) return false;
  // Also turns the default infinite length into a finite one; otherwise the end point below would
  // hold infinities or NaN.
  cast.length = std::min(maxDistance, kMaxCastLength);
  cast.from = toBt(origin);
  cast.to = toBt(origin + dir * cast.length);
  return true;
}

// One accepted hit. The fraction is measured between Cast::from and Cast::to, not along the longer
// traced ray; a null rec means nothing was found.
struct Found {
  ColliderRec* rec = nullptr;
  float fraction = 1;
  btVector3 point, normal;
};

// Shared filter of both kinds of cast: layer, trigger handling, and a start inside the shape.
struct Filter {
  const PhysicsWorld::Impl& impl;
  const Cast& cast;

  // Decided before Bullet tests the shape: a shape around the start would cost the most.
  bool objectWanted(const btCollisionObject* o) const {
    const ColliderRec* c = nullptr;
    // The user index tells which record the user pointer holds, so it must be checked before the
    // cast.
    if (o->getUserIndex() == detail::kColliderRec) {
      c = static_cast<ColliderRec*>(o->getUserPointer());
    } else {
      auto* b = static_cast<BodyRec*>(o->getUserPointer());
      // The pieces may differ in layer and trigger flag, and the start may lie in just one of
      // them. The object is let through and addSingleResult applies the same tests to the piece
      // that was hit.
      if (b->children.size() != 1) return true;  // several pieces: decided per piece
      c = b->children[0];
      if (!c) return false;
    }
    return colliderWanted(c) && !containsStart(*c);
  }
  bool colliderWanted(const ColliderRec* c) const {
    // Layer 3, for example, passes when bit 3 (value 8) of the mask is set. The shift is defined
    // only for layers 0-31.
    if (!((cast.mask >> c->collider->gameObject().layer()) & 1u)) return false;
    if (c->collider->isTrigger() && !cast.hitTriggers) return false;
    return true;
  }
  bool containsStart(const ColliderRec& c) const {
    const btVector3 local = impl.shapePose(c).invXform(cast.from);
    // For a ray the radius is 0, so a start exactly on the surface counts as contained. A sphere
    // of radius 0.5 whose centre is 0.4 from a box overlaps it, and that box is left out of the
    // cast.
    return signedDistance(c.shape.get(), local) <= cast.radius;
  }
};

class RayCallback : public btCollisionWorld::RayResultCallback {
 public:
  RayCallback(const Filter& f, bool all) : filter_(f), all_(all) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter_.objectWanted(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound of convex pieces Bullet passes the index of the piece in m_triangleIndex; -1
    // is used when there is no shape info.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = filter_.impl.colliderAt(r.m_collisionObject, child);
    // Returning the closest fraction unchanged makes Bullet ignore this hit and search on over the
    // same length. The filters run again here because objectWanted lets bodies with several pieces
    // through untested.
    if (!c || !filter_.colliderWanted(c) || filter_.containsStart(*c)) return m_closestHitFraction;
    const Cast& cast = filter_.cast;
    if (r.m_hitFraction < cast.behind) return m_closestHitFraction;  // behind the start
    // Converts from the traced ray to the requested one. A cast of length 9.9 is traced over 10,
    // so behind is 0.01; a hit at 0.505 becomes (0.505 - 0.01) / 0.99 = 0.5, a distance of 4.95.
    const btScalar fraction = (r.m_hitFraction - cast.behind) / (1 - cast.behind);
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Found f{c, fraction, cast.from.lerp(cast.to, fraction), normal.normalized()};
    if (all_) {
      // One collider can be reported more than once, as a mesh is for several triangles, so only
      // its nearest hit is kept.
      auto it = std::find_if(found.begin(), found.end(), [&](const Found& x) { return x.rec == c; });
      if (it == found.end())
        found.push_back(f);
      else if (f.fraction < it->fraction)
        *it = f;
      m_collisionObject = r.m_collisionObject;
      return m_closestHitFraction;  // keep going
    }
    // Bullet skips whatever lies beyond m_closestHitFraction. Storing the converted 0.5 in place
    // of 0.505 would lose a nearer hit at 0.502.
    if (r.m_hitFraction <= m_closestHitFraction) {
      m_closestHitFraction = r.m_hitFraction;  // in the traced ray's terms
      m_collisionObject = r.m_collisionObject;
      found.assign(1, f);
    }
    return m_closestHitFraction;
  }
  std::vector<Found> found;

 private:
  const Filter& filter_;
  bool all_;
};

// Keeps the nearest accepted hit of a swept sphere. The sweep starts at Cast::from itself, so its
// fractions need no conversion.
class SweepCallback : public btCollisionWorld::ConvexResultCallback {
 public:
  explicit SweepCallback(const Filter& f) : filter_(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter_.objectWanted(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = filter_.impl.colliderAt(r.m_hitCollisionObject, child);
    if (!c || !filter_.colliderWanted(c) || filter_.containsStart(*c)) return m_closestHitFraction;
    // A mesh has no inside: a sweep that starts touching it reports a hit at once; that is
    // the overlap at the start, which casts leave out.
    if (c->collider->shape() == ColliderShape::Mesh && r.m_hitFraction <= 0) return m_closestHitFraction;
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    m_closestHitFraction = r.m_hitFraction;
    // Despite its name, m_hitPointLocal is in world space for a convex sweep, so it is used
    // without a transform.
    best = Found{c, r.m_hitFraction, r.m_hitPointLocal, normal.normalized()};
    return m_closestHitFraction;
  }
  Found best;

 private:
  const Filter& filter_;
};

RaycastHit toHit(const Found& f, const Cast& cast) {
  RaycastHit hit;
  hit.point = fromBt(f.point);
  hit.normal = fromBt(f.normal);
  hit.distance = f.fraction * cast.length;
  Collider* c = f.rec->collider;
  hit.collider = c;
  // A collider without a body gives a null rigidbody, and the hit then names the collider's own
  // object.
  Rigidbody* body = f.rec->body ? f.rec->body->rb : nullptr;
  hit.rigidbody = body;
  hit.object = body ? &body->gameObject() : &c->gameObject();
  return hit;
}

}  // namespace

namespace {
bool hitsTriggers(QueryTriggers q, bool byDefault) {
  return q == QueryTriggers::UseDefault ? byDefault : q == QueryTriggers::Collide;
}
}  // namespace

namespace {
// Every collider the ray meets (the nearest only unless `all`), after the shared filters.
std::vector<Found> castRay(PhysicsWorld::Impl& impl, Vec3 origin, Vec3 direction, float maxDistance,
                           std::uint32_t layerMask, bool hitTriggers, bool all, Cast& cast) {
  // Checked before the sync, so a cast that can hit nothing costs no update of the simulation.
  if (!prepare(origin, direction, maxDistance, cast)) return {};
  cast.mask = layerMask;
  cast.hitTriggers = hitTriggers;
  // Brings pending transform and collider changes into Bullet; without it the ray would be tested
  // against old poses.
  impl.syncIfNeeded();
  Filter filter{impl, cast};
  RayCallback cb(filter, all);
  // The factor turns the whole cast vector into one of length kRayBackoff, whatever the cast's
  // length.
  const btVector3 traceFrom = cast.from - (cast.to - cast.from) * (kRayBackoff / cast.length);
  // The filter refers to `cast`, so the callback sees this value, but it has to be set before
  // rayTest runs.
  cast.behind = kRayBackoff / (cast.length + kRayBackoff);
  impl.dynamics.rayTest(traceFrom, cast.to, cb);
  return std::move(cb.found);
}
}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, std::uint32_t layerMask,
                           QueryTriggers triggers) {
  Cast cast;
  auto found = castRay(*impl_, origin, direction, maxDistance, layerMask, hitsTriggers(triggers, queriesHitTriggers_),
                       false, cast);
  // On a miss the caller's `hit` is left as it was.
  if (found.empty()) return false;
  hit = toHit(found.front(), cast);
  return true;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
                           QueryTriggers triggers) {
  RaycastHit hit;
  return raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggers triggers) {
  Cast cast;
  auto found = castRay(*impl_, origin, direction, maxDistance, layerMask, hitsTriggers(triggers, queriesHitTriggers_),
                       true, cast);
  // Bullet reports objects in no useful order. Hits at equal fractions may come out in either
  // order.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.fraction < b.fraction; });
  std::vector<RaycastHit> hits;
  for (const Found& f : found) hits.push_back(toHit(f, cast));
  return hits;
}

bool PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                              std::uint32_t layerMask, QueryTriggers triggers) {
  if (radius == 0) return raycast(origin, direction, hit, maxDistance, layerMask, triggers);
  // Written as a negated comparison so that NaN is refused too.
  if (!(radius > 0) || !std::isfinite(radius)) return false;
  Cast cast;
  if (!prepare(origin, direction, maxDistance, cast)) return false;
  cast.radius = radius;
  cast.mask = layerMask;
  cast.hitTriggers = hitsTriggers(triggers, queriesHitTriggers_);
  impl_->syncIfNeeded();
  Filter filter{*impl_, cast};
  SweepCallback cb(filter);
  btSphereShape sphere(radius);
  const btQuaternion none = btQuaternion::getIdentity();
  impl_->dynamics.convexSweepTest(&sphere, btTransform(none, cast.from), btTransform(none, cast.to), cb);
  // Stays null when nothing was met or each hit was filtered out.
  if (!cb.best.rec) return false;
  hit = toHit(cb.best, cast);
  return true;
}

bool PhysicsWorld::linecast(Vec3 from, Vec3 to, RaycastHit& hit, std::uint32_t layerMask, QueryTriggers triggers) {
  if (!isFinite(from) || !isFinite(to)) return false;
  // Equal end points give a length of 0, which prepare refuses, so the result is no hit.
  return raycast(from, to - from, hit, length(to - from), layerMask, triggers);
}

GameObject* PhysicsWorld::pointerTarget(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask) {
  RaycastHit hit;
  if (!raycast(origin, direction, hit, maxDistance, layerMask)) return nullptr;
  // Uses the collider's object, not hit.object: a click on a child collider goes to the child even
  // when the body sits on its parent.
  Collider* c = hit.collider.get();
  return c ? &c->gameObject() : nullptr;
}

void PhysicsWorld::pointerDown(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask) {
  GameObject* target = pointerTarget(origin, direction, maxDistance, layerMask);
  // Stored on a miss as well, where the null clears an earlier press and the next release sends
  // nothing.
  pressed_ = target;
  if (target) detail::forEachActiveComponent(*target, [](Component& c) { c.onPointerDown(); });
}

void PhysicsWorld::pointerUp(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask) {
  GameObject* pressed = pressed_.get();
  // Cleared before the target test, so a press is used up by the first release, even one over
  // another object.
  pressed_ = nullptr;
  if (!pressed || pointerTarget(origin, direction, maxDistance, layerMask) != pressed) return;
  detail::forEachActiveComponent(*pressed, [](Component& c) { c.onPointerUp(); });
}

}  // namespace engine

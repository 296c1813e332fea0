/*
 * Mirrors colliders, rigid bodies and joints into a Bullet dynamics world, steps it, and carries
 * poses and contacts back to the components. Adding or removing a component edits records and sets
 * dirty flags; sync() then settles colliders first, bodies second and joints last, since each
 * stage reads what the one before it placed. step() runs the sync, drag, one Bullet step, a check
 * for non-finite bodies, writeBack and reportContacts, in that order. Records, components and
 * Bullet objects refer to each other by raw pointers, so the order of teardown matters throughout.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Internal.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

using detail::BodyRec;
using detail::ColliderRec;
using detail::fromBt;
using detail::swapRemove;
using detail::toBt;

namespace {

// Lower bound for a box's full size and for sphere and capsule radii, so that a zero scale or size
// still gives Bullet a shape with some volume.
constexpr float kMinExtent = 0.001f;
// Points closer than this count as touching (Bullet keeps points a little apart as well).
constexpr float kContactSlop = 0.01f;
// A kinematic body that moves farther than this between two steps has been placed, not moved.
constexpr float kKinematicJump = 2.0f;
// Collision groups: which kinds of object Bullet pairs at all. Layers are checked on top.
constexpr int kGroupDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupSensor = btBroadphaseProxy::SensorTrigger;
// All bits are set, so `kAll ^ group` is a mask with just that group taken out.
constexpr int kAll = btBroadphaseProxy::AllFilter;

// Replaces Bullet's default, which multiplies the two values: two surfaces of 0.6 give 0.6 here
// instead of 0.36.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  // The cast holds because this callback is installed by Dispatcher's own constructor.
  auto* impl = static_cast<PhysicsWorld::Impl::Dispatcher&>(dispatcher).impl;
  auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!impl->pairAllowed(a, b)) {
    // A pair that may no longer touch (a layer or the matrix changed) loses its old points, so
    // the solver does not keep pushing on them.
    if (pair.m_algorithm) {
      btManifoldArray manifolds;
      pair.m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

float maxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// A root has depth 0, its child 1; writeBack sorts by this.
int depthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

// ---- dispatcher ------------------------------------------------------------------------------

PhysicsWorld::Impl::Dispatcher::Dispatcher(btCollisionConfiguration* config, Impl* owner)
    : btCollisionDispatcher(config), impl(owner) {
  setNearCallback(&nearCallback);
}

bool PhysicsWorld::Impl::Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  // Also asked by the continuous sweep, so layers hold there too.
  return btCollisionDispatcher::needsCollision(a, b) && impl->pairAllowed(a, b);
}

// ---- life ------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(World& w)
    : world(w), dispatcher(&config, this), dynamics(&dispatcher, &broadphase, &solver, &config) {
  // Every bit set: all layers collide with each other until setLayerCollision clears a pair.
  std::fill(std::begin(matrix), std::end(matrix), 0xFFFFFFFFu);
  dynamics.setGravity(toBt(gravity));
  dynamics.getSolverInfo().m_splitImpulse = true;  // penetration recovery adds no bounce
  // Static geometry updates its bounds when it is moved, not every step.
  dynamics.setForceUpdateAllAabbs(false);
  // These callbacks are Bullet globals, not settings of this world; each Impl installs the same
  // two functions.
  gCalculateCombinedFrictionCallback = &averageFriction;
  gCalculateCombinedRestitutionCallback = &averageRestitution;
}

PhysicsWorld::Impl::~Impl() {
  // Each component's rec_ is cleared, so a component that outlives this world finds no record and
  // leaves the freed one alone. Joints go first because their constraints point at the bodies.
  for (auto& j : joints) {
    dropConstraint(*j);
    j->joint->rec_ = nullptr;
  }
  for (auto& c : colliders) {
    if (c->object) dynamics.removeCollisionObject(c->object.get());
    c->collider->rec_ = nullptr;
  }
  for (auto& b : bodies) {
    dynamics.removeRigidBody(b->body.get());
    b->rb->rec_ = nullptr;
  }
}

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

// The system is created on first use, so a scene without physics components need not set it up.
PhysicsWorld& PhysicsWorld::of(World& world) {
  if (auto* p = world.system<PhysicsWorld>()) return *p;
  return world.addSystem<PhysicsWorld>(world);
}

void PhysicsWorld::shutdown(World&) {
  // Forgetting the pairs sends no end events for contacts that were still open.
  impl_->pairs.clear();
  pressed_ = nullptr;
}

std::size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
std::size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(Vec3 g) {
  if (!isFinite(g)) return;
  impl_->gravity = g;
  impl_->dynamics.setGravity(toBt(g));
  // Bodies opt out of Bullet's world gravity (see addBody), so each one is given the new value
  // itself. Sleeping bodies must wake or they would hang where they are.
  for (auto& b : impl_->bodies) {
    impl_->applyGravity(*b);
    b->body->activate(true);
  }
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  // The matrix is kept symmetric: for layers 3 and 5, bit 5 of row 3 and bit 3 of row 5 change
  // together. That is why readers may look at one row only. The range check also keeps the shifts
  // below within 32 bits.
  auto& m = impl_->matrix;
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  // Bodies resting against something that may now pass must notice.
  for (auto& body : impl_->bodies) body->body->activate(true);
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (impl_->matrix[a] >> b) & 1u;
}

std::uint32_t PhysicsWorld::layerCollisionMask(int layer) const {
  return layer >= 0 && layer < 32 ? impl_->matrix[layer] : 0;
}

// ---- registration ----------------------------------------------------------------------------

void PhysicsWorld::Impl::addCollider(Collider& c) {
  if (c.rec_) return;
  auto rec = std::make_unique<ColliderRec>();
  rec->impl = this;
  rec->collider = &c;
  // Ids count up and outlive changes of position in the list, so contact pairs are keyed by id and
  // not by index.
  rec->id = nextId++;
  // The record's own slot in the vector, which swapRemove needs to take it out without a search.
  rec->index = colliders.size();
  c.rec_ = rec.get();
  colliders.push_back(std::move(rec));
  dirty = true;
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
  ColliderRec* rec = c.rec_;
  if (!rec) return;
  // Detaching first takes the collider out of Bullet and its body. The shape is then retired
  // instead of freed, because a body's compound may point at it until the next sync rebuilds it.
  detach(*rec);
  retire(*rec);
  c.rec_ = nullptr;
  swapRemove(colliders, rec->index);
  dirty = true;
}

void PhysicsWorld::Impl::addBody(Rigidbody& rb) {
  if (rb.rec_) return;
  // bodyByObject holds one body per object. The refused component keeps a null rec_, so its later
  // removal does nothing.
  if (bodyByObject.count(&rb.gameObject())) {
    log::warning("a second rigid body on '" + rb.gameObject().name() + "' takes no part in the simulation");
    return;
  }
  auto rec = std::make_unique<BodyRec>();
  BodyRec& b = *rec;
  b.impl = this;
  b.rb = &rb;
  b.index = bodies.size();
  // An empty placeholder; the first sync finds the colliders that belong here and rebuilds it.
  b.compound = std::make_unique<btCompoundShape>(false);
  // No motion state is given: poses are copied by hand, into Bullet in syncBody and out of it in
  // writeBack.
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, b.compound.get(), b.unitInertia * rb.mass());
  info.m_friction = 0.6f;
  info.m_linearSleepingThreshold = 0.1f;
  info.m_angularSleepingThreshold = 0.1f;
  b.body = std::make_unique<btRigidBody>(info);
  // The user index says which record type the user pointer holds. ownerOf, layerOf and colliderAt
  // cast by it, so the two must be set together.
  b.body->setUserPointer(&b);
  b.body->setUserIndex(detail::kBodyRec);
  // Without this flag Bullet overwrites the body's gravity when it is added to the world, and a
  // body with useGravity off would fall.
  b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  const btTransform pose = detail::poseOf(rb.transform());
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  // Taking the stamp now keeps the first syncBody from treating the starting pose as a teleport.
  b.stamp = rb.transform().changeStamp();
  rb.rec_ = &b;
  applyKinematic(b);
  applyGravity(b);
  applyDetection(b);
  // A factor of 0 blocks rotation about that axis.
  b.body->setAngularFactor(btVector3(rb.freeze_[0] ? 0 : 1, rb.freeze_[1] ? 0 : 1, rb.freeze_[2] ? 0 : 1));
  // Resumes the velocity that removeBody saved, so disabling and enabling a body does not stop it.
  if (!rb.isKinematic()) b.body->setLinearVelocity(toBt(rb.velocity_));
  addToWorld(b);
  // Must come after applyKinematic, which forces a dynamic body awake.
  if (rb.sleeping_ && !rb.isKinematic()) b.body->setActivationState(ISLAND_SLEEPING);
  bodyByObject[&rb.gameObject()] = &b;
  bodies.push_back(std::move(rec));
  // Colliders on this object or below it may now belong to this body instead of an outer one or
  // none.
  homesDirty = true;
  dirty = true;
}

void PhysicsWorld::Impl::removeBody(Rigidbody& rb) {
  BodyRec* b = rb.rec_;
  if (!b) return;
  // Bullet's constraints point at the body: they go first.
  for (auto& j : joints)
    if (j->a == b || j->b == b) dropConstraint(*j);
  // Saved on the component because the Bullet body is about to go; addBody reads both back.
  rb.velocity_ = fromBt(b->body->getLinearVelocity());
  rb.sleeping_ = b->body->getActivationState() == ISLAND_SLEEPING;
  // Solid colliders lose their compound slot but keep their shape. The dirty flag makes the next
  // sync search for a new home: a body further up the hierarchy, or static geometry.
  for (ColliderRec* c : b->members) {
    c->body = nullptr;
    c->child = -1;
    c->homeDirty = true;
  }
  // A trigger under a body has a Bullet object of its own, set up as kinematic, so it is removed
  // here and made anew by rehome.
  for (ColliderRec* c : b->triggers) {
    if (c->object) dynamics.removeCollisionObject(c->object.get());
    c->object.reset();
    c->body = nullptr;
    c->homeDirty = true;
  }
  dynamics.removeRigidBody(b->body.get());
  bodyByObject.erase(&rb.gameObject());
  rb.rec_ = nullptr;
  // Frees the record and the Bullet body in it, so b must not be used from here on.
  swapRemove(bodies, b->index);
  homesDirty = true;
  dirty = true;
}

void PhysicsWorld::Impl::addToWorld(BodyRec& b) {
  // Bullet fixes group and mask when a body is added, so a switch between dynamic and kinematic
  // needs a fresh add.
  if (b.body->isInWorld()) dynamics.removeRigidBody(b.body.get());
  if (b.dynamic())
    dynamics.addRigidBody(b.body.get(), kGroupDynamic, kAll);
  else
    dynamics.addRigidBody(b.body.get(), kGroupKinematic, kAll ^ kGroupStatic);
}

void PhysicsWorld::Impl::applyKinematic(BodyRec& b) {
  btRigidBody& body = *b.body;
  int flags = body.getCollisionFlags();
  if (b.dynamic()) {
    // Only a real switch from kinematic clears the velocity below; calling this again on a dynamic
    // body leaves its motion alone.
    const bool was = flags & btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    // The forced variant is needed because setActivationState does not leave DISABLE_DEACTIVATION,
    // the state a kinematic body is kept in.
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
    if (was) {
      // A body let go by its animation starts from rest: the motion of a kinematic body that
      // follows its transform is not a velocity the simulation should inherit.
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
  } else {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet works out a kinematic body's velocity from its change of pose, and skips bodies that
    // sleep.
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  }
  // Mass goes before gravity: Bullet turns the acceleration into a force using the current mass,
  // and does not update that force while the mass is 0.
  applyMass(b);
  applyGravity(b);
}

// unitInertia is the inertia for a mass of 1, so a change of mass needs a multiplication and not a
// new compound. A kinematic body gets mass 0, which no push can move.
void PhysicsWorld::Impl::applyMass(BodyRec& b) {
  if (b.dynamic())
    b.body->setMassProps(b.rb->mass(), b.unitInertia * b.rb->mass());
  else
    b.body->setMassProps(0, btVector3(0, 0, 0));
  b.body->updateInertiaTensor();
}

void PhysicsWorld::Impl::applyGravity(BodyRec& b) {
  b.body->setGravity(b.rb->useGravity() && b.dynamic() ? toBt(gravity) : btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::applyDetection(BodyRec& b) {
  if (b.rb->collisionDetection() == CollisionDetection::Discrete) {
    // A threshold of 0 switches the continuous sweep off.
    b.body->setCcdMotionThreshold(0);
    b.body->setCcdSweptSphereRadius(0);
    return;
  }
  // The sweep uses a sphere somewhat smaller than the body, so that it only catches what the
  // discrete step would have missed.
  btVector3 lo, hi;
  // Reads b.compound, so rebuildCompound must have stored the new one first. Half extents of 0.5,
  // 0.2 and 0.5 give r = 0.2: a sweep sphere of 0.16, used once a step moves the body more than
  // 0.1.
  b.compound->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 half = (hi - lo) * btScalar(0.5);
  btScalar r = std::min(half.x(), std::min(half.y(), half.z()));
  // A body with no shapes has no extent to measure and gets a small fixed radius.
  if (b.children.empty() || !(r > 0)) r = 0.05f;
  b.body->setCcdSweptSphereRadius(r * btScalar(0.8));
  b.body->setCcdMotionThreshold(r * btScalar(0.5));
}

// ---- keeping Bullet in step with the components ------------------------------------------------

BodyRec* PhysicsWorld::Impl::findBody(const ColliderRec& c) const {
  if (c.collider->shape() == ColliderShape::Mesh) return nullptr;
  for (const Transform* t = &c.collider->transform(); t; t = t->parent()) {
    auto it = bodyByObject.find(&t->gameObject());
    if (it != bodyByObject.end()) return it->second;
  }
  return nullptr;
}

btTransform PhysicsWorld::Impl::colliderPose(const ColliderRec& c) const {
  const Transform& t = c.collider->transform();
  // Bullet poses carry no scale, so it is applied to the centre here and to the dimensions in
  // buildShape. With centre (1,0,0), scale 2, no rotation and position (5,0,0), the shape sits at
  // (7,0,0).
  const Vec3 offset = scale(c.collider->center(), t.lossyScale());
  const Quat r = t.rotation();
  return btTransform(toBt(r), toBt(t.position() + r * offset));
}

// Prefers where Bullet has the shape: its own object, or its slot in the body's compound. A
// collider that is not placed yet falls back to its transform.
btTransform PhysicsWorld::Impl::shapePose(const ColliderRec& c) const {
  if (c.object) return c.object->getWorldTransform();
  if (c.body && c.child >= 0) return c.body->body->getWorldTransform() * c.local;
  return colliderPose(c);
}

void PhysicsWorld::Impl::buildShape(ColliderRec& c, Vec3 s) {
  // syncCollider compares against this scale, so a plain move does not rebuild the shape.
  c.builtScale = s;
  c.shapeDirty = false;
  std::unique_ptr<btCollisionShape> shape;
  Collider& col = *c.collider;
  switch (col.shape()) {
    case ColliderShape::Box: {
      const Vec3 size = static_cast<BoxCollider&>(col).size();
      // The absolute value lets a mirrored (negative) scale work. A size of 0 gives a half extent
      // of 0.0005.
      auto half = [](float v, float k) { return std::max(std::fabs(v * k) * 0.5f, kMinExtent * 0.5f); };
      shape = std::make_unique<btBoxShape>(btVector3(half(size.x, s.x), half(size.y, s.y), half(size.z, s.z)));
      break;
    }
    case ColliderShape::Sphere: {
      // A sphere cannot be stretched, so the largest axis decides: radius 0.5 under scale (1,-3,2)
      // becomes 1.5.
      const float k = std::max(maxAbs(s.x, s.y), std::fabs(s.z));
      shape = std::make_unique<btSphereShape>(std::max(static_cast<SphereCollider&>(col).radius() * k, kMinExtent));
      break;
    }
    case ColliderShape::Capsule: {
      auto& cap = static_cast<CapsuleCollider&>(col);
      const int axis = static_cast<int>(cap.direction());
      const float along = std::fabs(axis == 0 ? s.x : axis == 1 ? s.y : s.z);
      const float across = axis == 0 ? maxAbs(s.y, s.z) : axis == 1 ? maxAbs(s.x, s.z) : maxAbs(s.x, s.y);
      const float r = std::max(cap.radius() * across, kMinExtent);
      // Bullet's capsule height runs between the centres of its two caps, so both radii are taken
      // off the full height. Height 2 with radius 0.5 gives 1; a height below twice the radius
      // gives 0, a sphere.
      const float h = std::max(cap.height() * along - 2 * r, 0.0f);
      if (axis == 0)
        shape = std::make_unique<btCapsuleShapeX>(r, h);
      else if (axis == 1)
        shape = std::make_unique<btCapsuleShape>(r, h);
      else
        shape = std::make_unique<btCapsuleShapeZ>(r, h);
      break;
    }
    case ColliderShape::Mesh: {
      auto& m = static_cast<MeshCollider&>(col);
      // The old shape reads its triangles from c.mesh, which is replaced below, so both are
      // retired together before that happens.
      retire(c);
      auto data = std::make_unique<detail::MeshData>();
      data->indices.assign(m.indices().begin(), m.indices().end());
      for (Vec3 v : m.vertices()) data->vertices.push_back(toBt(engine::scale(v, s)));
      // An empty mesh leaves shape null, and the code after the switch then takes the collider's
      // object out of Bullet.
      if (data->indices.empty()) break;
      btIndexedMesh part;
      // Bullet stores these pointers and copies nothing, so the vectors must not change from here
      // on and must live as long as the shape. c.mesh keeps them.
      part.m_numTriangles = static_cast<int>(data->indices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(data->indices.data());
      part.m_triangleIndexStride = 3 * sizeof(int);
      part.m_numVertices = static_cast<int>(data->vertices.size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(data->vertices.data());
      part.m_vertexStride = sizeof(btVector3);
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      data->array.addIndexedMesh(part, PHY_INTEGER);
      shape = std::make_unique<btBvhTriangleMeshShape>(&data->array, true);
      c.mesh = std::move(data);
      break;
    }
  }
  if (shape) {
    shape->setUserPointer(&c);
  }
  // The Bullet object or the body's compound may still point at the old shape, so it stays alive
  // until the end of the sync.
  if (c.shape) retiredShapes.push_back(std::move(c.shape));
  c.shape = std::move(shape);
  if (c.object) {
    if (c.shape) {
      c.object->setCollisionShape(c.shape.get());
      // Cached pair algorithms were made for the old shape.
      dynamics.removeCollisionObject(c.object.get());
      const bool trigger = c.object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
      const int group = c.body ? kGroupKinematic : trigger ? kGroupSensor : kGroupStatic;
      // A trigger under a body may meet every group. A standalone trigger skips static geometry
      // and other standalone triggers, and static geometry skips its own kind.
      const int mask = c.body ? kAll : trigger ? kAll ^ kGroupStatic ^ kGroupSensor : kAll ^ kGroupStatic;
      dynamics.addCollisionObject(c.object.get(), group, mask);
    } else {
      dynamics.removeCollisionObject(c.object.get());
      c.object.reset();
    }
  }
  // The compound holds the old shape's pointer, so it has to be rebuilt in this sync, before the
  // retired shapes are freed.
  if (c.body && c.child >= 0) c.body->compoundDirty = true;
}

// Parks the shape and mesh data until sync() has pointed everything at their replacements.
void PhysicsWorld::Impl::retire(ColliderRec& c) {
  if (c.shape) retiredShapes.push_back(std::move(c.shape));
  if (c.mesh) retiredMeshes.push_back(std::move(c.mesh));
}

// Leaves the collider without a body or a Bullet object but with its shape. It does not ask for a
// new home; callers decide what follows.
void PhysicsWorld::Impl::detach(ColliderRec& c) {
  if (c.body) {
    std::erase(c.body->members, &c);
    std::erase(c.body->triggers, &c);
    // The compound keeps its child order until it is rebuilt.
    std::replace(c.body->children.begin(), c.body->children.end(), &c, static_cast<ColliderRec*>(nullptr));
    if (c.child >= 0) c.body->compoundDirty = true;
  }
  if (c.object) {
    dynamics.removeCollisionObject(c.object.get());
    c.object.reset();
  }
  c.body = nullptr;
  c.child = -1;
}

// Gives the collider its place in Bullet. A solid one under a body becomes a piece of that body's
// compound, built later in the same sync; a trigger or a collider without a body gets a collision
// object of its own.
void PhysicsWorld::Impl::rehome(ColliderRec& c, BodyRec* body) {
  detach(c);
  c.homeDirty = false;
  c.materialDirty = false;
  Collider& col = *c.collider;
  c.body = body;
  if (body && !col.isTrigger()) {
    body->members.push_back(&c);
    body->compoundDirty = true;
    return;
  }
  if (body) body->triggers.push_back(&c);
  // With no shape there is nothing to add yet; syncCollider comes back here once a shape exists.
  if (!c.shape) return;
  c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
  o.setCollisionShape(c.shape.get());
  o.setUserPointer(&c);
  o.setUserIndex(detail::kColliderRec);
  o.setFriction(col.friction());
  o.setRestitution(col.bounciness());
  int flags = o.getCollisionFlags();
  if (col.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (body) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    o.setActivationState(DISABLE_DEACTIVATION);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    o.setActivationState(ISLAND_SLEEPING);  // see setForceUpdateAllAabbs
  }
  o.setCollisionFlags(flags);
  // The pose is set before the object is added, because Bullet computes its bounds on adding.
  o.setWorldTransform(colliderPose(c));
  o.setInterpolationWorldTransform(o.getWorldTransform());
  const int group = body ? kGroupKinematic : col.isTrigger() ? kGroupSensor : kGroupStatic;
  const int mask = body ? kAll : col.isTrigger() ? kAll ^ kGroupStatic ^ kGroupSensor : kAll ^ kGroupStatic;
  dynamics.addCollisionObject(&o, group, mask);
}

void PhysicsWorld::Impl::placeObject(ColliderRec& c) {
  if (!c.object) return;
  const btTransform pose = colliderPose(c);
  c.object->setWorldTransform(pose);
  // Static objects are marked asleep and Bullet does not refresh their bounds each step, so a move
  // has to do it here.
  dynamics.updateSingleAabb(c.object.get());
}

void PhysicsWorld::Impl::syncCollider(ColliderRec& c) {
  const Transform& t = c.collider->transform();
  const std::uint64_t stamp = t.changeStamp();
  // A collider that has not been synced before counts as moved, whatever its stamp.
  const bool moved = !c.stampValid || stamp != c.stamp;
  c.stamp = stamp;
  c.stampValid = true;
  if (!moved && !c.shapeDirty && !c.homeDirty && !c.materialDirty && !c.ownerCheck) return;
  if (c.shapeDirty || (moved && t.lossyScale() != c.builtScale)) buildShape(c, t.lossyScale());
  // The parents are searched only when the owner may have changed; otherwise the stored body
  // stands.
  BodyRec* home = c.homeDirty || c.ownerCheck || moved ? findBody(c) : c.body;
  c.ownerCheck = false;
  const bool placedAsObject = c.object || !c.body;
  const bool wantsObject = !home || c.collider->isTrigger();
  // The last condition covers a collider that had no shape when it was homed, such as a mesh
  // filled in later.
  if (c.homeDirty || home != c.body || placedAsObject != wantsObject || (wantsObject && !c.object && c.shape)) {
    rehome(c, home);
    // rehome reads pose, material and trigger state afresh, so nothing is left to do for this
    // collider.
    return;
  }
  if (c.materialDirty) {
    c.materialDirty = false;
    if (c.object) {
      c.object->setFriction(c.collider->friction());
      c.object->setRestitution(c.collider->bounciness());
    } else if (c.body) {
      // A body has one friction and one bounciness, averaged over its pieces, so one piece's
      // change means working out the averages again.
      c.body->compoundDirty = true;
    }
  }
  if (!moved) return;
  if (c.object) {
    placeObject(c);
  } else if (c.body && c.child >= 0) {
    // Only a collider that moved against its body changes the compound.
    const btTransform local = detail::poseOf(c.body->rb->transform()).inverseTimes(colliderPose(c));
    // Moving a body moves its colliders' transforms too, but their local poses stay the same up to
    // rounding. The limit on the squared distance equals 0.00001 units. The absolute value of the
    // dot product treats q and -q as the same rotation.
    if ((local.getOrigin() - c.local.getOrigin()).length2() > 1e-10f ||
        std::fabs(std::fabs(local.getRotation().dot(c.local.getRotation())) - 1) > 1e-6f)
      c.body->compoundDirty = true;
  }
}

void PhysicsWorld::Impl::rebuildCompound(BodyRec& b) {
  b.compoundDirty = false;
  auto compound = std::make_unique<btCompoundShape>(false);
  const btTransform bodyPose = detail::poseOf(b.rb->transform());
  b.children.clear();
  btVector3 inertia(0, 0, 0);
  float friction = 0, bounciness = 0;
  for (ColliderRec* c : b.members) {
    c->child = -1;
    if (!c->shape) continue;
    c->local = bodyPose.inverseTimes(colliderPose(*c));
    c->child = compound->getNumChildShapes();
    compound->addChildShape(c->local, c->shape.get());
    // children must match the compound's child order, since colliderAt turns Bullet's child index
    // into a collider with it.
    b.children.push_back(c);
    btVector3 own;
    c->shape->calculateLocalInertia(1, own);
    const btVector3 d = c->local.getOrigin();
    // Inertia for a mass of 1 at the child's offset: its own plus the squared distances from each
    // axis. Two spheres at x = 1 and x = -1 each add (0,1,1), and the mean taken below treats the
    // mass as shared equally.
    inertia += own + btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(), d.x() * d.x() + d.y() * d.y());
    friction += c->collider->friction();
    bounciness += c->collider->bounciness();
  }
  const auto n = static_cast<float>(b.children.size());
  // A body without shapes gets a small non-zero inertia, so that it can still be turned.
  b.unitInertia = n > 0 ? inertia / n : btVector3(0.1f, 0.1f, 0.1f);
  b.body->setFriction(n > 0 ? friction / n : 0.6f);
  b.body->setRestitution(n > 0 ? bounciness / n : 0);
  // A body of one centred shape uses it directly: cheaper, and the continuous sweep only works
  // on convex shapes.
  const bool single = b.children.size() == 1 && b.children[0]->local.getOrigin().length2() < 1e-12f &&
                      std::fabs(b.children[0]->local.getRotation().w()) > 1 - 1e-6f;
  // The body is pointed at the new shape before the next line frees the old compound. The compound
  // is kept even for a single shape, because applyDetection measures it.
  b.body->setCollisionShape(single ? b.children[0]->shape.get() : compound.get());
  b.compound = std::move(compound);
  // Both calls use what was just computed: applyMass the new unitInertia, applyDetection the new
  // compound.
  applyMass(b);
  applyDetection(b);
  // Re-adding drops pair caches made for the old shape.
  addToWorld(b);
}

void PhysicsWorld::Impl::syncBody(BodyRec& b) {
  // Done before the stamp check, since the pieces can change while the body itself stays put.
  if (b.compoundDirty) rebuildCompound(b);
  const Transform& t = b.rb->transform();
  const std::uint64_t stamp = t.changeStamp();
  // An equal stamp means that nothing outside the simulation moved the transform; writeBack
  // records the stamps of its own writes.
  if (stamp == b.stamp) return;
  b.stamp = stamp;
  const btTransform pose = detail::poseOf(t);
  btRigidBody& body = *b.body;
  // For a kinematic body the interpolation pose is normally left at the old place. Bullet takes
  // the velocity from the difference: 0.1 units in a step of 0.02 s pushes at 5 units per second.
  body.setWorldTransform(pose);
  if (b.dynamic()) {
    // A teleport: no sweep from the old place, and the velocity stays.
    body.setInterpolationWorldTransform(pose);
    body.activate(true);
  } else if ((pose.getOrigin() - body.getInterpolationWorldTransform().getOrigin()).length2() >
             kKinematicJump * kKinematicJump) {
    // A kinematic body that jumps (a respawn) arrives at rest instead of hitting what stands
    // there with the speed of the jump; smaller moves push with their speed.
    body.setInterpolationWorldTransform(pose);
  }
  dynamics.updateSingleAabb(&body);
}

void PhysicsWorld::Impl::sync() {
  if (homesDirty) {
    homesDirty = false;
    // Weaker than homeDirty: the owner is looked up again, but the collider is rehomed only if the
    // answer differs.
    for (auto& c : colliders) c->ownerCheck = true;
  }
  for (std::size_t i = 0; i < colliders.size(); ++i) syncCollider(*colliders[i]);
  for (auto& b : bodies) syncBody(*b);
  for (auto& j : joints) syncJoint(*j);
  syncedStamp = Transform::latestStamp();
  dirty = false;
  // Safe to free only now: the objects, compounds and bodies above have been moved to the new
  // shapes.
  retiredShapes.clear();
  retiredMeshes.clear();
}

// Brings Bullet up to date between steps and costs a few comparisons when nothing has changed.
void PhysicsWorld::Impl::syncIfNeeded() {
  if (dirty || homesDirty || Transform::latestStamp() != syncedStamp) sync();
}

// ---- the step --------------------------------------------------------------------------------

void PhysicsWorld::physicsStep(World&, float dt) { impl_->step(dt); }

void PhysicsWorld::Impl::step(float dt) {
  // Written as !(dt > 0) so that a NaN is refused along with zero and negative steps.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  sync();
  for (auto& b : bodies) {
    btRigidBody& body = *b->body;
    // Dividing slows the body without ever reversing it, however large the drag: drag 2 over 0.02
    // s divides the speed by 1.04.
    if (b->dynamic() && body.isActive() && b->rb->drag() > 0)
      body.setLinearVelocity(body.getLinearVelocity() / (1 + b->rb->drag() * dt));
    // Kept for contact reports: after the solver has run, the speed of the impact is gone.
    b->velocityBefore = body.getLinearVelocity();
  }
  // Zero substeps makes Bullet take one step of exactly dt and keep no time of its own in reserve.
  dynamics.stepSimulation(dt, 0, dt);
  for (auto& b : bodies) {
    btRigidBody& body = *b->body;
    const btTransform& t = body.getWorldTransform();
    const btVector3 v = body.getLinearVelocity(), w = body.getAngularVelocity();
    // A NaN or infinity in any part makes the sum non-finite, so one test covers pose and
    // velocities.
    const btScalar sum = t.getOrigin().dot(t.getOrigin()) + t.getRotation().length2() + v.dot(v) + w.dot(w);
    if (std::isfinite(sum)) continue;
    // An overflow (a huge push, say) must not spread through the world: the body goes back to
    // its last pose at rest.
    log::warning("body of '" + b->rb->gameObject().name() + "' left the finite range; reset");
    // The transform still holds the pose from before this step, because writeBack has not run yet.
    const btTransform pose = detail::poseOf(b->rb->transform());
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    dynamics.updateSingleAabb(&body);
  }
  // A kinematic body's velocity is derived by Bullet during the step, so it is read afterwards.
  for (auto& b : bodies)
    if (!b->dynamic()) b->velocityBefore = b->body->getLinearVelocity();
  // Poses are written first, so that contact handlers see the transforms of this step.
  writeBack();
  reportContacts();
}

void PhysicsWorld::Impl::writeBack() {
  std::vector<std::pair<int, BodyRec*>> moved;
  for (auto& b : bodies)
    if (b->dynamic() && b->body->isActive()) moved.emplace_back(depthOf(b->rb->transform()), b.get());
  // Parents first, so that a parent's new pose does not carry its dynamic children off theirs.
  std::sort(moved.begin(), moved.end(), [](auto& x, auto& y) { return x.first < y.first; });
  for (auto& [depth, b] : moved) {
    const btTransform& pose = b->body->getWorldTransform();
    b->rb->transform().setPositionAndRotation(fromBt(pose.getOrigin()), fromBt(pose.getRotation()));
  }
  // Marks these poses as the simulation's own. Otherwise the next syncBody would take them for
  // teleports and wake the bodies, and none would come to rest.
  for (auto& [depth, b] : moved) b->stamp = b->rb->transform().changeStamp();
}

// ---- pairs -----------------------------------------------------------------------------------

BodyRec* PhysicsWorld::Impl::ownerOf(const btCollisionObject* o) const {
  // A body's own object gives that body; a collider's object gives the body it hangs under, or
  // null for static geometry.
  if (o->getUserIndex() == detail::kBodyRec) return static_cast<BodyRec*>(o->getUserPointer());
  return static_cast<ColliderRec*>(o->getUserPointer())->body;
}

int PhysicsWorld::Impl::layerOf(const btCollisionObject* o) const {
  if (o->getUserIndex() == detail::kBodyRec) return static_cast<BodyRec*>(o->getUserPointer())->rb->gameObject().layer();
  return static_cast<ColliderRec*>(o->getUserPointer())->collider->gameObject().layer();
}

bool PhysicsWorld::Impl::pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
  BodyRec* ba = ownerOf(a);
  BodyRec* bb = ownerOf(b);
  if (ba && ba == bb) return false;  // the pieces of one body never touch each other
  const int la = layerOf(a), lb = layerOf(b);
  // One row is enough, as the matrix is symmetric.
  if (!((matrix[la] >> lb) & 1u)) return false;
  const bool triggers = !a->hasContactResponse() || !b->hasContactResponse();
  // Solid pairs need a dynamic body on at least one side, so a kinematic body against static
  // geometry yields nothing. A trigger is let through without one.
  const bool moving = (ba && ba->dynamic() && a->getUserIndex() == detail::kBodyRec) ||
                      (bb && bb->dynamic() && b->getUserIndex() == detail::kBodyRec);
  return triggers || moving;
}

ColliderRec* PhysicsWorld::Impl::colliderAt(const btCollisionObject* o, int childIndex) const {
  if (o->getUserIndex() == detail::kColliderRec) return static_cast<ColliderRec*>(o->getUserPointer());
  auto* b = static_cast<BodyRec*>(o->getUserPointer());
  // Bullet's index refers to the compound as last built. A body that uses its single shape
  // directly may report no child index, which the next line handles.
  if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size())) return b->children[childIndex];
  return b->children.size() == 1 ? b->children[0] : nullptr;  // null for a piece that left
}

namespace {

// Ids 3 and 7 give 3 * 2^32 + 7. Callers pass the smaller id first, so a pair has one key
// whichever way round Bullet lists it.
std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; }

// Each component of the collider's object, and of its body's object when that is another one.
template <class F>
void deliver(Collider* own, Rigidbody* body, F&& f) {
  detail::forEachActiveComponent(own->gameObject(), f);
  if (body && &body->gameObject() != &own->gameObject()) detail::forEachActiveComponent(body->gameObject(), f);
}

}  // namespace

// Gathers this step's touching pairs, compares them with those of the last step to find what
// began, stayed or ended, and only then calls the components.
void PhysicsWorld::Impl::reportContacts() {
  struct Current {
    ColliderRec* a;
    ColliderRec* b;
    std::vector<ContactPoint> points;  // normals towards a
    bool awake = false;
    bool trigger = false;
  };
  std::unordered_map<std::uint64_t, Current> current;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    // Asked again here because a manifold can hold points from before a layer change.
    if (m->getNumContacts() == 0 || !pairAllowed(oa, ob)) continue;
    const bool awake = (oa->isActive() && !oa->isStaticObject()) || (ob->isActive() && !ob->isStaticObject());
    const bool trigger = !oa->hasContactResponse() || !ob->hasContactResponse();
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > kContactSlop) continue;
      ColliderRec* ca = colliderAt(oa, pt.m_index0);
      ColliderRec* cb = colliderAt(ob, pt.m_index1);
      if (!ca || !cb || ca == cb) continue;
      Vec3 normal = fromBt(pt.m_normalWorldOnB);
      // Bullet's normal points towards its first object. When the smaller id is on the other side,
      // colliders and normal are flipped together, so the stored normals point towards a.
      if (ca->id > cb->id) {
        std::swap(ca, cb);
        normal = -normal;
      }
      // A pair can have several manifolds; their points are merged into one entry.
      Current& cur = current[pairKey(ca->id, cb->id)];
      cur.a = ca;
      cur.b = cb;
      cur.awake = cur.awake || awake;
      cur.trigger = trigger;
      const Vec3 point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
      cur.points.push_back({point, normal, pt.getDistance()});
    }
  }

  enum class Kind { Begin, Stay, End };
  struct Event {
    Kind kind;
    PairState state;
    Vec3 velocityA, velocityB;
    std::vector<ContactPoint> points;
  };
  // Events are collected first and delivered after `pairs` is replaced, so a handler that removes
  // a collider or body does not disturb the loops over maps and records.
  std::vector<Event> events;
  auto velocityOf = [](ColliderRec* c) { return c->body ? fromBt(c->body->velocityBefore) : Vec3{}; };
  std::unordered_map<std::uint64_t, PairState> next;
  for (auto& [key, cur] : current) {
    // The state keeps Refs instead of records, because the end event may come after a record is
    // gone.
    PairState state{Ref<Collider>(cur.a->collider), Ref<Collider>(cur.b->collider),
                    Ref<Rigidbody>(cur.a->body ? cur.a->body->rb : nullptr),
                    Ref<Rigidbody>(cur.b->body ? cur.b->body->rb : nullptr), cur.trigger};
    auto it = pairs.find(key);
    Kind kind = Kind::Begin;
    if (it != pairs.end()) {
      // A collider that turned into a trigger, or back, ends the old kind of contact and begins
      // the new one, so each begin gets a matching end.
      if (it->second.trigger != cur.trigger) {
        events.push_back({Kind::End, it->second, {}, {}, {}});
      } else {
        kind = Kind::Stay;
      }
      // What remains in `pairs` after this loop no longer touches and gets an end event.
      pairs.erase(it);
    }
    // A sleeping pair sends no stay events but still goes into `next`, so waking up does not look
    // like a new contact.
    if (kind == Kind::Begin || cur.awake)
      events.push_back({kind, state, velocityOf(cur.a), velocityOf(cur.b), std::move(cur.points)});
    next.emplace(key, std::move(state));
  }
  for (auto& [key, old] : pairs) events.push_back({Kind::End, std::move(old), {}, {}, {}});
  pairs = std::move(next);

  for (Event& e : events) {
    // Each side gets its own call, with itself as `own`.
    for (int side = 0; side < 2; ++side) {
      Collider* own = (side == 0 ? e.state.a : e.state.b).get();
      Collider* other = (side == 0 ? e.state.b : e.state.a).get();
      Rigidbody* ownBody = (side == 0 ? e.state.bodyA : e.state.bodyB).get();
      Rigidbody* otherBody = (side == 0 ? e.state.bodyB : e.state.bodyA).get();
      // An earlier handler may have destroyed this collider.
      if (!own) continue;
      if (e.state.trigger) {
        // Trigger handlers take a reference and cannot be called without the other collider;
        // contact handlers get a pointer that may be null.
        if (!other) continue;
        deliver(own, ownBody, [&](Component& c) {
          if (e.kind == Kind::Begin) c.onTriggerEnter(*other);
          else if (e.kind == Kind::Stay) c.onTriggerStay(*other);
          else c.onTriggerExit(*other);
        });
        continue;
      }
      Contact contact;
      contact.collider = own;
      contact.otherCollider = other;
      contact.otherRigidbody = otherBody;
      if (otherBody)
        contact.otherObject = &otherBody->gameObject();
      else if (other)
        contact.otherObject = &other->gameObject();
      // The other side's velocity as seen from this one: if A moves at 5 into a static B, A is
      // told -5 and B is told 5. End events carry zero velocity and no points.
      contact.relativeVelocity = side == 0 ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
      contact.points = e.points;
      // Turned round so that each side gets normals pointing towards itself.
      if (side == 1)
        for (ContactPoint& p : contact.points) p.normal = -p.normal;
      deliver(own, ownBody, [&](Component& c) {
        if (e.kind == Kind::Begin) c.onContactBegin(contact);
        else if (e.kind == Kind::Stay) c.onContactStay(contact);
        else c.onContactEnd(contact);
      });
    }
  }
}

}  // namespace engine

#pragma once
// The Bullet side of the physics world. Included only by the physics library's own sources.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/World.h"
#include "engine/math/Quat.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine::detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform poseOf(const Transform& t) { return btTransform(toBt(t.rotation()), toBt(t.position())); }

// Calls f for each active and enabled component of o; components that f destroys or switches
// off are skipped.
template <class F>
void forEachActiveComponent(GameObject& o, F&& f) {
  std::vector<Ref<Component>> targets;
  for (auto& c : o.components()) targets.emplace_back(c.get());
  for (auto& r : targets)
    if (Component* c = r.get(); c && c->isActiveAndEnabled()) f(*c);
}

// Removes entry i by moving the last one into its place.
template <class T>
void swapRemove(std::vector<std::unique_ptr<T>>& list, std::size_t i) {
  if (i + 1 != list.size()) {
    list[i] = std::move(list.back());
    list[i]->index = i;
  }
  list.pop_back();
}

// What a Bullet object's user pointer points at.
enum RecKind : int { kColliderRec = 1, kBodyRec = 2 };

struct BodyRec;

// Scaled triangles of a mesh collider, and Bullet's view of them.
struct MeshData {
  std::vector<btVector3> vertices;
  std::vector<int> indices;
  btTriangleIndexVertexArray array;
};

struct ColliderRec {
  PhysicsWorld::Impl* impl = nullptr;
  Collider* collider = nullptr;
  std::uint32_t id = 0;
  std::size_t index = 0;  // in the world's list
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<MeshData> mesh;  // the triangles of a mesh shape
  Vec3 builtScale{};
  bool shapeDirty = true;
  bool homeDirty = true;   // must be placed anew (new, or its trigger flag changed)
  bool ownerCheck = false; // a body came or went: see whether it belongs to another now
  bool materialDirty = true;
  // The body it belongs to: as a piece of the body's compound shape (child >= 0) or, for a
  // trigger, as an object of its own that moves with the body.
  BodyRec* body = nullptr;
  int child = -1;
  btTransform local = btTransform::getIdentity();  // in the body's frame, as a compound child
  std::unique_ptr<btCollisionObject> object;      // when it is an object of its own
  std::uint64_t stamp = 0;
  bool stampValid = false;
};

struct BodyRec {
  PhysicsWorld::Impl* impl = nullptr;
  Rigidbody* rb = nullptr;
  std::size_t index = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderRec*> members;   // solid colliders of the body
  std::vector<ColliderRec*> children;  // members in compound child order
  std::vector<ColliderRec*> triggers;
  bool compoundDirty = true;
  std::uint64_t stamp = 0;
  btVector3 unitInertia{0.1f, 0.1f, 0.1f};
  btVector3 velocityBefore{0, 0, 0};  // linear velocity entering the last step
  bool dynamic() const { return !rb->isKinematic(); }
};

// A joint's Bullet constraint, made when both of its bodies are in the simulation and dropped
// before either leaves it.
struct JointRec {
  PhysicsWorld::Impl* impl = nullptr;
  Joint* joint = nullptr;
  std::size_t index = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;
  bool dirty = true;
};

}  // namespace engine::detail

namespace engine {

struct PhysicsWorld::Impl {
  class Dispatcher : public btCollisionDispatcher {
   public:
    Dispatcher(btCollisionConfiguration* config, Impl* impl);
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
    Impl* impl;
  };

  explicit Impl(World& w);
  ~Impl();

  World& world;
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics;

  std::vector<std::unique_ptr<detail::ColliderRec>> colliders;
  std::vector<std::unique_ptr<detail::BodyRec>> bodies;
  std::unordered_map<const GameObject*, detail::BodyRec*> bodyByObject;
  std::vector<std::unique_ptr<detail::JointRec>> joints;
  std::uint32_t matrix[32];
  Vec3 gravity{0, -9.81f, 0};
  std::uint32_t nextId = 1;
  bool homesDirty = false;
  bool dirty = true;
  std::uint64_t syncedStamp = 0;
  // Shapes taken out of use stay alive until the next sync has given every body and object its
  // new shape: Bullet may still look at them before that.
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
  std::vector<std::unique_ptr<detail::MeshData>> retiredMeshes;

  struct PairState {
    Ref<Collider> a, b;
    Ref<Rigidbody> bodyA, bodyB;
    bool trigger = false;
  };
  std::unordered_map<std::uint64_t, PairState> pairs;

  // Registration, called from the components' enable and disable hooks.
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addBody(Rigidbody& rb);
  void removeBody(Rigidbody& rb);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);

  // Bodies: settings pushed to Bullet.
  void applyKinematic(detail::BodyRec& b);
  void applyMass(detail::BodyRec& b);
  void applyGravity(detail::BodyRec& b);
  void applyDetection(detail::BodyRec& b);
  void addToWorld(detail::BodyRec& b);

  // Brings Bullet up to date with the components and transforms.
  void sync();
  void syncIfNeeded();
  void syncCollider(detail::ColliderRec& c);
  void syncBody(detail::BodyRec& b);
  void syncJoint(detail::JointRec& j);
  void buildConstraint(detail::JointRec& j);
  void dropConstraint(detail::JointRec& j);
  void buildShape(detail::ColliderRec& c, Vec3 scale);
  void rehome(detail::ColliderRec& c, detail::BodyRec* body);
  void detach(detail::ColliderRec& c);
  void retire(detail::ColliderRec& c);
  void placeObject(detail::ColliderRec& c);
  void rebuildCompound(detail::BodyRec& b);
  detail::BodyRec* findBody(const detail::ColliderRec& c) const;
  btTransform colliderPose(const detail::ColliderRec& c) const;

  void step(float dt);
  void writeBack();
  void reportContacts();

  // Pairs that may touch: layers, one body's own pieces, and at least one side that moves.
  bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
  int layerOf(const btCollisionObject* o) const;
  detail::BodyRec* ownerOf(const btCollisionObject* o) const;
  detail::ColliderRec* colliderAt(const btCollisionObject* o, int childIndex) const;
  // World pose of a collider's shape as Bullet has it now.
  btTransform shapePose(const detail::ColliderRec& c) const;
};

}  // namespace engine

#pragma once
// The physics of one world: the simulation, the collision matrix of layers 0-31, and queries.
//
// The step runs inside each fixed step of the frame, after the fixed-step hooks and routines;
// contact and trigger notifications follow it. Queries see the state after the last step plus
// every transform, collider and body change made since: a moved object is found where its
// transform now is, a disabled collider is not found at all.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/System.h"
#include "engine/math/Vec.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class World;

constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr float kUnlimited = std::numeric_limits<float>::infinity();
// Longer casts (an unlimited one included) are cut to this length.
constexpr float kMaxCastLength = 100000.0f;

// Whether a query reports trigger colliders. UseDefault follows the world's setting, which is
// to report them.
enum class QueryTriggers { UseDefault, Ignore, Collide };

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;  // along the cast; for a sphere cast, how far the sphere's centre moved
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;
  Ref<GameObject> object;  // the rigid body's object, else the collider's own object
};

class PhysicsWorld : public WorldSystem {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world's physics, attached on first use.
  static PhysicsWorld& of(World& world);

  Vec3 gravity() const;
  void setGravity(Vec3 g);  // non-finite: ignored

  // Collision matrix: every pair of layers collides until the scene says otherwise. Queries
  // are filtered by their layer mask, not by the matrix; layerCollisionMask gives the mask of
  // the layers that a layer collides with, for queries that want to follow the matrix.
  void setLayerCollision(int a, int b, bool collide);  // layers outside 0-31: ignored
  bool layersCollide(int a, int b) const;
  std::uint32_t layerCollisionMask(int layer) const;

  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void setQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

  // Casts never report a collider that contains their start (for a sphere cast: that the start
  // sphere overlaps; a mesh has no inside, and a sphere that starts touching one ignores it there). A zero or non-finite direction or origin, or a non-positive or NaN length,
  // gives no hit; lengths beyond kMaxCastLength are cut to it.
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kUnlimited,
               std::uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseDefault);
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance = kUnlimited, std::uint32_t layerMask = kAllLayers,
               QueryTriggers triggers = QueryTriggers::UseDefault);
  // Every collider on the ray once, nearest first.
  std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = kUnlimited,
                                     std::uint32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::UseDefault);
  // A sphere swept from origin; a radius of 0 is a ray, a negative or non-finite one no hit.
  bool sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance = kUnlimited,
                  std::uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseDefault);
  // The segment from `from` to `to` (a particle's move in one step, for example).
  bool linecast(Vec3 from, Vec3 to, RaycastHit& hit, std::uint32_t layerMask = kAllLayers,
                QueryTriggers triggers = QueryTriggers::UseDefault);

  // Pointer clicks. The input layer turns a screen point into a ray from the camera; the object
  // under it is the hit collider's own object (null when nothing is hit).
  GameObject* pointerTarget(Vec3 origin, Vec3 direction, float maxDistance = kUnlimited,
                            std::uint32_t layerMask = kAllLayers);
  // A press sends onPointerDown to the components of the object under the ray; the release
  // sends onPointerUp to that same object when it is released over it (a click), else nothing.
  void pointerDown(Vec3 origin, Vec3 direction, float maxDistance = kUnlimited, std::uint32_t layerMask = kAllLayers);
  void pointerUp(Vec3 origin, Vec3 direction, float maxDistance = kUnlimited, std::uint32_t layerMask = kAllLayers);

  SystemOrder order() const override { return SystemOrder::Physics; }
  void physicsStep(World& world, float dt) override;
  void shutdown(World& world) override;

  // What takes part in the simulation now (for tests and diagnostics).
  std::size_t bodyCount() const;
  std::size_t colliderCount() const;

  struct Impl;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class Joint;
  std::unique_ptr<Impl> impl_;
  bool queriesHitTriggers_ = true;
  Ref<GameObject> pressed_;
};

}  // namespace engine

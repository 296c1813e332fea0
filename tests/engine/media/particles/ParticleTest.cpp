// Emission, gravity, lifetime, play and stop, and collision events per object hit.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/math/Quat.h"
#include "engine/media/particles/ParticleService.h"
#include "engine/media/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

// Ground of the real physics world with its top at y = 0, split at x = 0 between two objects.
struct SplitFloor {
  GameObject& left;
  GameObject& right;
  static GameObject& half(World& world, const char* name, float x, int layer) {
    GameObject& o = world.createObject(name);
    o.addComponent<BoxCollider>(Vec3{10, 1, 10});
    o.transform().setPosition({x, -0.5f, 0});
    o.setLayer(layer);
    return o;
  }
  explicit SplitFloor(World& world, int layer = 0)
      : left(half(world, "left", -5, layer)), right(half(world, "right", 5, layer)) {}
};

// Reads the events of each collision notification, as a blood effect does.
class CollisionReader : public Component {
 public:
  std::map<std::string, std::vector<ParticleCollisionEvent>> events;
  std::vector<std::string> calls;
  void onParticleCollision(GameObject& other) override {
    calls.push_back(other.name());
    std::vector<ParticleCollisionEvent> got;
    int n = getComponent<ParticleSystem>()->getCollisionEvents(other, got);
    EXPECT_EQ(n, static_cast<int>(got.size()));
    auto& all = events[other.name()];
    all.insert(all.end(), got.begin(), got.end());
  }
};

class ParticleTest : public testing::Test {
 protected:
  World world;
  WorldScope scope{world};
  PhysicsWorld& physics = PhysicsWorld::of(world);
  ParticleService& service = world.addSystem<ParticleService>();
  GameObject& emitter = world.createObject("emitter");

  ParticleSystem& system(float rate) {
    auto& ps = emitter.addComponent<ParticleSystem>();
    ps.rateOverTime = rate;
    ps.startLifetime = 100;
    return ps;
  }
  void frames(int n, float dt = 0.1f) { stepFrames(world, n, {.dt = dt}); }
};

TEST_F(ParticleTest, ParticlesOverAFloorReportCollisionsOnTheFloorPerObjectHit) {
  SplitFloor floor(world, 8);
  GameObject& left = floor.left;
  GameObject& right = floor.right;

  emitter.transform().setPosition({0, 2, 0});
  emitter.transform().setRotation(fromEuler(90, 0, 0));  // forward points down
  ASSERT_NEAR(emitter.transform().forward().y, -1.0f, 1e-5f);
  auto& reader = emitter.addComponent<CollisionReader>();
  auto& ps = system(0);
  ps.bursts = {{0, 40}};
  ps.loop = false;
  ps.startSpeed = 4;
  ps.coneAngle = 30;
  ps.gravityModifier = 1;
  ps.collisions = true;
  ps.collidesWith = 1u << 0 | 1u << 8;

  frames(1, 0.02f);  // the burst leaves the emitter
  EXPECT_EQ(ps.particleCount(), 40);
  frames(30, 0.02f);
  EXPECT_EQ(ps.particleCount(), 0);  // every particle hit the floor and was used up

  std::size_t total = 0;
  for (const char* side : {"left", "right"}) {
    SCOPED_TRACE(side);
    const auto& got = reader.events[side];
    EXPECT_FALSE(got.empty());
    total += got.size();
    for (const auto& e : got) {
      EXPECT_NEAR(e.intersection.y, 0.0f, 1e-4f);
      EXPECT_NEAR(e.normal.y, 1.0f, 1e-4f);
      EXPECT_EQ(e.other.get(), side == std::string("left") ? &left : &right);
      EXPECT_EQ(e.intersection.x < 0, side == std::string("left"));
      EXPECT_LT(e.velocity.y, 0.0f);
      // Within the cone's footprint: a 30 degree cone from 2 m up, widened a little by the fall.
      EXPECT_LT(std::hypot(e.intersection.x, e.intersection.z), 2.0f * std::tan(30.0f * 3.14159f / 180) + 0.01f);
    }
  }
  EXPECT_EQ(total, 40u);
  // One notification per object hit in a step, never two for the same object.
  EXPECT_LE(reader.calls.size(), 2u * 30u);
}

TEST_F(ParticleTest, EventsLastUntilTheNextStepAndOnlyForTheirObject) {
  SplitFloor floor(world);
  GameObject& left = floor.left;
  GameObject& right = floor.right;
  emitter.transform().setPosition({-1, 0.05f, 0});
  emitter.transform().setRotation(fromEuler(90, 0, 0));
  auto& ps = system(0);
  ps.coneAngle = 0;
  ps.collisions = true;
  auto& reader = emitter.addComponent<CollisionReader>();
  ps.emit(3);
  std::vector<ParticleCollisionEvent> out{{}};
  frames(1);
  EXPECT_EQ(reader.calls, std::vector<std::string>{"left"});  // one notification for three hits
  EXPECT_EQ(ps.getCollisionEvents(left, out), 3);
  EXPECT_EQ(ps.getCollisionEvents(right, out), 0);
  EXPECT_TRUE(out.empty());  // cleared, not appended to
  frames(1);
  EXPECT_EQ(ps.getCollisionEvents(left, out), 0);
}

TEST_F(ParticleTest, ParticlesPassThroughWithoutCollisionsOrOutsideTheirLayers) {
  SplitFloor floor(world, 3);
  emitter.transform().setPosition({1, 0.05f, 0});
  emitter.transform().setRotation(fromEuler(90, 0, 0));
  auto& reader = emitter.addComponent<CollisionReader>();
  auto& ps = system(0);
  ps.coneAngle = 0;
  ps.emit(2);
  frames(1);  // collisions are off by default
  ps.collisions = true;
  ps.collidesWith = ~(1u << 3);
  frames(1);
  EXPECT_EQ(ps.particleCount(), 2);
  EXPECT_TRUE(reader.calls.empty());
  ps.collidesWith = 1u << 3;
  ps.emit(1);
  frames(1);
  EXPECT_EQ(reader.calls, std::vector<std::string>{"right"});
}

TEST_F(ParticleTest, BouncingParticlesKeepPartOfTheirSpeed) {
  SplitFloor floor(world);
  emitter.transform().setPosition({1, 0.5f, 0});
  emitter.transform().setRotation(fromEuler(90, 0, 0));
  auto& ps = system(0);
  ps.coneAngle = 0;
  ps.startSpeed = 10;
  ps.collisions = true;
  ps.lifetimeLoss = 0;
  ps.bounce = 0.5f;
  ps.emit(1);
  frames(1);
  ASSERT_EQ(ps.particleCount(), 1);
  const Particle& p = ps.particles()[0];
  EXPECT_NEAR(p.velocity.y, 5.0f, 1e-4f);
  EXPECT_GT(p.position.y, 0.0f);
  EXPECT_LT(p.position.y, 0.01f);
}

TEST_F(ParticleTest, EmissionOverTimeBurstsAndTheCap) {
  struct Case {
    float rate;
    std::vector<ParticleSystem::Burst> bursts;
    bool loop;
    float duration;
    int max;
    int frames;
    int want;
  };
  const Case cases[] = {
      {10, {}, true, 5, 1000, 10, 10},          // 10 per second for 1 s
      {25, {}, true, 5, 1000, 1, 2},            // 2.5 in a frame: the half carries over
      {25, {}, true, 5, 1000, 2, 5},
      {10, {}, true, 5, 4, 10, 4},              // capped
      {10, {}, false, 0.5f, 1000, 10, 5},       // one cycle of 0.5 s only
      {0, {{0, 7}}, false, 1, 1000, 20, 7},     // a burst at the start, once
      {0, {{0, 7}}, true, 1, 1000, 15, 14},     // once a cycle: at 0 s and 1 s
      {0, {{0.55f, 3}}, true, 1, 1000, 6, 3},   // mid-cycle
      {1e12f, {}, true, 5, 50, 1, 50},          // a rate beyond any count: the cap
      {0, {{0, 2000000000}}, true, 5, 50, 1, 50},  // so is a burst
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " frames " << c.frames << " loop " << c.loop);
    GameObject& o = world.createObject("e");
    auto& ps = o.addComponent<ParticleSystem>();
    ps.rateOverTime = c.rate;
    ps.bursts = c.bursts;
    ps.loop = c.loop;
    ps.duration = c.duration;
    ps.maxParticles = c.max;
    ps.startLifetime = 100;
    frames(c.frames);
    EXPECT_EQ(ps.particleCount(), c.want);
    o.setActive(false);
  }
}

TEST_F(ParticleTest, GravityAndLifetime) {
  auto& ps = system(0);
  ps.startSpeed = 0;
  ps.gravityModifier = 2;
  ps.startLifetime = 0.5f;
  ps.emit(1);
  frames(3);
  ASSERT_EQ(ps.particleCount(), 1);
  EXPECT_NEAR(ps.particles()[0].velocity.y, -9.81f * 2 * 0.3f, 1e-4f);
  EXPECT_NEAR(ps.particles()[0].age, 0.3f, 1e-6f);
  EXPECT_LT(ps.particles()[0].position.y, 0.0f);
  frames(2);
  EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(ParticleTest, PlayAndStop) {
  auto& ps = system(10);
  EXPECT_TRUE(ps.isPlaying());  // plays on awake
  frames(5);
  EXPECT_EQ(ps.particleCount(), 5);
  ps.stop();
  EXPECT_FALSE(ps.isPlaying());
  frames(5);
  EXPECT_EQ(ps.particleCount(), 5);  // what was emitted lives on
  ps.play();
  frames(2);
  EXPECT_EQ(ps.particleCount(), 7);
  ps.stop(true);
  EXPECT_EQ(ps.particleCount(), 0);

  // A cycle that ends by itself plays until its last particle is gone.
  auto& once = world.createObject("once").addComponent<ParticleSystem>();
  once.loop = false;
  once.duration = 0.2f;
  once.startLifetime = 0.5f;
  once.rateOverTime = 10;
  frames(3);
  EXPECT_TRUE(once.isPlaying());
  frames(5);
  EXPECT_FALSE(once.isPlaying());
  EXPECT_EQ(once.particleCount(), 0);

  // A copy of a system takes its settings, not its particles.
  auto& source = world.createObject("source").addComponent<ParticleSystem>();
  source.startLifetime = 9;
  source.emit(3);
  auto* copy = world.instantiate(source.gameObject()).getComponent<ParticleSystem>();
  EXPECT_EQ(copy->particleCount(), 0);
  EXPECT_EQ(copy->startLifetime, 9.0f);
}

}  // namespace
}  // namespace engine

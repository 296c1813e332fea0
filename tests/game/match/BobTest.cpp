// The head bob: the stride bob sequence, running, standing and airborne cameras, the landing
// dip, and stride intervals that cannot bob.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/World.h"
#include "engine/media/render/Camera.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/CameraBob.h"
#include "game/match/PlayerMovementController.h"

namespace game::test {
namespace {

using namespace engine;

constexpr Vec3 kRest{0.1f, 1.6f, 0.2f};

// A controller that does not run (so the test sets its velocity and flags) and a camera with
// the head bob next to it.
class BobScene : public ::testing::Test {
 protected:
  BobScene() : world(WorldOptions{nullptr, nullptr, 5, "bob"}), scope_(world) {}

  void build(float interval, float ratio = 1, float runFactor = 1) {
    GameObject& b = world.createObject("Body");
    body = &b.addComponent<Rigidbody>();
    body->setEnabled(false);  // out of the simulation: its velocity stays as set
    controller = &b.addComponent<PlayerMovementController>();
    controller->setEnabled(false);
    controller->Body = body;
    GameObject& view = world.createObject("View", &b.transform());
    view.transform().setLocalPosition(kRest);
    camera = &view.transform();
    bob = &view.addComponent<CameraBob>();
    bob->BobCamera = view.addComponent<Camera>();
    bob->MovementController = controller;
    bob->StrideInterval = interval;
    bob->RunStrideFactor = runFactor;
    bob->StrideBob.VerticalToHorizontalRatio = ratio;
  }
  void move(float speed, bool grounded) {
    body->setVelocity({0, 0, speed});
    controller->IsGrounded = grounded;
  }

  World world;
  Rigidbody* body = nullptr;
  PlayerMovementController* controller = nullptr;
  Transform* camera = nullptr;
  CameraBob* bob = nullptr;

 private:
  WorldScope scope_;
};

struct StrideCase {
  const char* name;
  float ratio;
  bool running;  // with a running stride factor of 2
  std::vector<float> side, height;  // curve values of the frames, times the range 0.33
};

class StrideTest : public BobScene, public ::testing::WithParamInterface<StrideCase> {};

TEST_P(StrideTest, WalkingBobsAlongTheCurve) {
  const StrideCase& c = GetParam();
  build(1, c.ratio, 2);
  controller->IsRunning = c.running;
  move(0, true);
  world.step(0.01f);  // start, standing
  move(1, true);
  for (std::size_t i = 0; i < c.side.size(); ++i) {
    world.step(0.25f);  // a quarter unit of distance at speed 1
    const Vec3 p = camera->localPosition();
    EXPECT_NEAR(p.x, kRest.x + 0.33f * c.side[i], 1e-4f) << i;
    EXPECT_NEAR(p.y, kRest.y + 0.33f * c.height[i], 1e-4f) << i;
    EXPECT_EQ(p.z, 0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrideTest,
    ::testing::Values(
        // One full wave per 2 x the interval: 8 frames of a quarter.
        StrideCase{"walk", 1, false, {0, 0.5f, 1, 0.5f, 0, -0.5f, -1, -0.5f, 0, 0.5f},
                   {0, 0.5f, 1, 0.5f, 0, -0.5f, -1, -0.5f, 0, 0.5f}},
        StrideCase{"heightTwiceAsFast", 2, false, {0, 0.5f, 1, 0.5f, 0, -0.5f}, {0, 1, 0, -1, 0, 1}},
        StrideCase{"running", 1, true, {0, 1, 0, -1, 0, 1}, {0, 1, 0, -1, 0, 1}}),
    [](const ::testing::TestParamInfo<StrideCase>& i) { return std::string(i.param.name); });

// A speed that is not a finite number (an infinite running factor of the scene, say) does not
// advance the cycles, which would never come back into the curve.
TEST(StrideBobberTest, ANonFiniteSpeedLeavesTheCycles) {
  StrideBobber stride;
  stride.Setup({0, 0, 0}, 1);
  for (float speed : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    stride.Offset(speed, 0.25f);
    EXPECT_EQ(stride.HorizontalCycle, 0) << speed;
    EXPECT_EQ(stride.VerticalCycle, 0) << speed;
  }
  stride.Offset(1, 0.25f);
  EXPECT_NEAR(stride.Offset(1, 0.25f).x, 0.5f * stride.HorizontalRange, 1e-5f);
}

TEST_F(BobScene, StandingOrAirborneHoldsTheSideOffsetAtRestHeight) {
  build(1);
  move(1, true);
  world.step(0.01f);
  world.step(0.25f);
  world.step(0.25f);
  const Vec3 bobbed = camera->localPosition();
  ASSERT_GT(std::fabs(bobbed.x - kRest.x), 0.1f);
  struct Case {
    float speed;
    bool grounded;
  };
  for (Case c : {Case{0, true}, Case{3, false}, Case{0, false}}) {
    move(c.speed, c.grounded);
    world.step(0.25f);
    const Vec3 p = camera->localPosition();
    EXPECT_FLOAT_EQ(p.x, bobbed.x);
    EXPECT_FLOAT_EQ(p.y, kRest.y);
    EXPECT_EQ(p.z, 0);
  }
  // A small velocity on the ground keeps bobbing, slowly.
  move(0.01f, true);
  const float cycle = bob->StrideBob.HorizontalCycle;
  world.step(0.25f);
  world.step(0.25f);
  EXPECT_NEAR(bob->StrideBob.HorizontalCycle, cycle + 2 * 0.0025f, 1e-6f);
}

TEST_F(BobScene, StrideIntervalsThatCannotBobLeaveTheCameraAtRest) {
  for (float interval : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    for (GameObject* o : {world.find("Body")})
      if (o) world.destroy(*o);
    world.step(0.01f);
    build(interval);
    move(2, true);
    for (int i = 0; i < 5; ++i) world.step(0.1f);
    const Vec3 p = camera->localPosition();
    EXPECT_TRUE(isFinite(p)) << interval;
    EXPECT_FLOAT_EQ(p.x, kRest.x) << interval;
    EXPECT_FLOAT_EQ(p.y, kRest.y) << interval;
    EXPECT_EQ(bob->StrideBob.HorizontalCycle, 0) << interval;
  }
}

TEST_F(BobScene, LandingDipsDownAndBackOverTwoDurations) {
  // Fixed steps and frames of 1/64 s, so that the dip's sums are exact.
  world.time().fixedDeltaTime = 1.0f / 64;
  build(1);
  bob->LandingDip.Duration = 4.0f / 64;
  bob->LandingDip.Amount = 0.25f;
  move(0, false);
  world.step(1.0f / 64);
  move(0, true);  // the landing
  world.step(1.0f / 64);
  EXPECT_FLOAT_EQ(camera->localPosition().y, kRest.y);
  std::vector<float> dips;
  for (int i = 0; i < 10; ++i) {
    world.step(1.0f / 64);
    dips.push_back(kRest.y - camera->localPosition().y);
  }
  const std::vector<float> expected{0.0625f, 0.125f, 0.1875f, 0.25f, 0.1875f, 0.125f, 0.0625f, 0, 0, 0};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(dips[i], expected[i], 1e-5f) << i;
  EXPECT_EQ(bob->runningRoutines("LandingDip"), 0);

  // Two landings close together: both cycles run; the last to end leaves no dip.
  for (int landing = 0; landing < 2; ++landing) {
    move(0, false);
    world.step(1.0f / 64);
    move(0, true);
    world.step(1.0f / 64);
  }
  EXPECT_EQ(bob->runningRoutines("LandingDip"), 2);
  for (int i = 0; i < 12; ++i) world.step(1.0f / 64);
  EXPECT_EQ(bob->runningRoutines("LandingDip"), 0);
  EXPECT_EQ(bob->LandingDip.Offset, 0);
  EXPECT_FLOAT_EQ(camera->localPosition().y, kRest.y);
}

TEST_F(BobScene, ALandingWithoutADipDurationLeavesNoOffset) {
  build(1);
  bob->LandingDip.Amount = 0.5f;  // duration stays 0
  move(0, false);
  world.step(0.02f);
  move(0, true);
  for (int i = 0; i < 5; ++i) {
    world.step(0.02f);
    EXPECT_EQ(bob->LandingDip.Offset, 0);
    EXPECT_FLOAT_EQ(camera->localPosition().y, kRest.y);
  }
}

}  // namespace
}  // namespace game::test

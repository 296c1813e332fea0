/*
 * Checks scalar and vector helpers one call at a time, mostly with small numbers that can be
 * worked by hand. The focus is on seams and degenerate input: angles that wrap, empty ranges, zero
 * vectors, and steps that would pass their target. Only the smoothDamp test carries state from
 * call to call.
 */
#include <gtest/gtest.h>

#include <limits>

#include "MathTestUtil.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vec.h"

namespace engine {
namespace {

using test::vecNear;

TEST(Mathf, AngleHelpersWrapAcrossTheSeam) {
  struct Case { float a, b, delta; };
  // The result lies above -180 and up to 180, so a half turn reads as +180 both ways. From 10 to
  // 350 is 340 - 360 = -20.
  const Case cases[] = {
      {10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, -180, 180}, {180, 0, 180},
      {-720, 30, 30}, {45, 45 + 3 * 360, 0}, {0, 181, -179},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b);
    EXPECT_NEAR(deltaAngle(c.a, c.b), c.delta, 1e-3f);
  }
  // The result is not wrapped: 350 + 20 * 0.5 = 360.
  EXPECT_NEAR(lerpAngle(350, 10, 0.5f), 360, 1e-3f);
  EXPECT_NEAR(moveTowardsAngle(350, 10, 5), 355, 1e-3f);
  // The step exceeds the gap of 20, so the target comes back as given, 10 and not 370.
  EXPECT_FLOAT_EQ(moveTowardsAngle(350, 10, 25), 10);
  // repeat keeps negatives in range and excludes the length itself: 7.5 is three times 2.5, giving
  // 0.
  EXPECT_FLOAT_EQ(repeat(-1, 3), 2);
  EXPECT_FLOAT_EQ(repeat(7.5f, 2.5f), 0);
  // One full swing is 4 long, so 3.5 is on the way back at 4 - 3.5; -0.5 wraps to the same place.
  EXPECT_FLOAT_EQ(pingPong(3.5f, 2), 0.5f);
  EXPECT_FLOAT_EQ(pingPong(-0.5f, 2), 0.5f);
}

TEST(Mathf, InterpolationClampsAndHandlesDegenerateRanges) {
  EXPECT_FLOAT_EQ(lerp(2, 4, 1.5f), 4);
  EXPECT_FLOAT_EQ(lerpUnclamped(2, 4, 1.5f), 5);
  EXPECT_FLOAT_EQ(inverseLerp(2, 4, 3), 0.5f);
  // An empty range yields 0 instead of a division by zero.
  EXPECT_FLOAT_EQ(inverseLerp(2, 2, 3), 0);
  EXPECT_FLOAT_EQ(moveTowards(1, 2, 5), 2);
  EXPECT_FLOAT_EQ(moveTowards(1, -2, 0.5f), 0.5f);
  // Zero counts as positive.
  EXPECT_EQ(sign(0.0f), 1.0f);
  EXPECT_EQ(sign(-0.1f), -1.0f);
  // Nearly the same gap of 0.001 passes near 1000 and fails near 1, so the tolerance grows with
  // the values.
  EXPECT_TRUE(approximately(1000.0f, 1000.001f));
  EXPECT_FALSE(approximately(1.0f, 1.001f));
  EXPECT_FALSE(isFinite(std::numeric_limits<float>::quiet_NaN()));
}

TEST(Mathf, SmoothDampApproachesWithoutOvershootAndObeysMaxSpeed) {
  // vel is updated by every call and must be kept between frames.
  float pos = 0, vel = 0;
  float prev = pos;
  for (int i = 0; i < 200; ++i) {
    pos = smoothDamp(pos, 10, vel, 0.3f, 1e9f, 0.02f);
    ASSERT_LE(pos, 10.0f);
    ASSERT_GE(pos, prev);
    prev = pos;
  }
  EXPECT_NEAR(pos, 10, 1e-3f);

  float slowVel = 0;
  const float slow = smoothDamp(0, 100, slowVel, 0.1f, 2, 0.1f);
  // A speed of 2 for 0.1 s allows at most 0.2.
  EXPECT_LE(slow, 2 * 0.1f + 1e-4f);
  // A time step of 0 returns the current value.
  EXPECT_FLOAT_EQ(smoothDamp(3, 10, slowVel, 0.1f, 2, 0), 3);
}

TEST(Vec, DirectionsAnglesAndProjections) {
  // A length of 5e-6 is treated as zero rather than scaled up from noise.
  EXPECT_EQ(normalized(Vec3{0, 5e-6f, 0}), Vec3::zero());
  EXPECT_TRUE(vecNear(normalized(Vec3{0, 3, 4}), {0, 0.6f, 0.8f}));
  EXPECT_NEAR(angle(Vec3::forward(), Vec3{1, 0, 1}), 45, 1e-4f);
  EXPECT_EQ(angle(Vec3::zero(), Vec3::up()), 0);
  // A right turn about up is positive in a left-handed frame.
  EXPECT_NEAR(signedAngle(Vec3::forward(), Vec3::right(), Vec3::up()), 90, 1e-4f);
  EXPECT_NEAR(signedAngle(Vec3::forward(), Vec3::left(), Vec3::up()), -90, 1e-4f);
  EXPECT_TRUE(vecNear(cross(Vec3::up(), Vec3::forward()), Vec3::right()));
  EXPECT_TRUE(vecNear(project(Vec3{3, 4, 5}, Vec3{0, 2, 0}), {0, 4, 0}));
  EXPECT_TRUE(vecNear(projectOnPlane(Vec3{3, 4, 5}, Vec3{0, 2, 0}), {3, 0, 5}));
  EXPECT_EQ(project(Vec3{3, 4, 5}, Vec3::zero()), Vec3::zero());
  EXPECT_TRUE(vecNear(reflect(Vec3{1, -1, 0}, Vec3::up()), {1, 1, 0}));
  EXPECT_TRUE(vecNear(clampLength(Vec3{0, 0, 10}, 2), {0, 0, 2}));
  // Vectors under the limit come back unchanged.
  EXPECT_EQ(clampLength(Vec3{0, 1, 0}, 2), Vec3::up());
  // The step of 2 passes the target, so it lands exactly on it.
  EXPECT_EQ(moveTowards(Vec3::zero(), Vec3{0, 0, 1}, 2), Vec3::forward());
  EXPECT_TRUE(vecNear(moveTowards(Vec3::zero(), Vec3{0, 0, 10}, 2), {0, 0, 2}));
  EXPECT_TRUE(vecNear(lerp(Vec3::zero(), Vec3::one(), 2), Vec3::one()));
  EXPECT_EQ(scale(Vec3{1, 2, 3}, Vec3{2, 3, 4}), (Vec3{2, 6, 12}));
  EXPECT_EQ(min(Vec3{1, 5, 3}, Vec3{2, 3, 4}), (Vec3{1, 3, 3}));
  EXPECT_NEAR(length(Vec2{3, 4}), 5, 1e-6f);
  EXPECT_FALSE(isFinite(Vec3{0, std::numeric_limits<float>::infinity(), 0}));
}

}  // namespace
}  // namespace engine

/*
 * Pins down the rotation conventions and the edge cases of the quaternion functions. Each table
 * pairs inputs with a known rotation, and sameRotation compares the two so that q and -q both
 * pass. Where a rotation should carry one direction to another, it is also applied to a vector,
 * which catches a result that is consistent but turned the wrong way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MathTestUtil.h"
#include "engine/math/Quat.h"

namespace engine {
namespace {

using test::sameRotation;
using test::vecNear;

TEST(Quat, EulerConventionsOnKnownRotations) {
  struct Case { Vec3 euler, in, out; };
  // Traced for (90, 90, 90): roll takes right to up, pitch takes up to forward, and yaw takes
  // forward back to right.
  const Case cases[] = {
      {{90, 0, 0}, Vec3::forward(), Vec3::down()},   // positive pitch looks down
      {{-90, 0, 0}, Vec3::forward(), Vec3::up()},
      {{0, 90, 0}, Vec3::forward(), Vec3::right()},  // positive yaw turns right
      {{0, -90, 0}, Vec3::forward(), Vec3::left()},
      {{0, 0, 90}, Vec3::right(), Vec3::up()},       // roll about forward
      {{0, 0, 90}, Vec3::forward(), Vec3::forward()},
      // Order Z, then X, then Y: each case gives a different result in any other order.
      {{90, 0, 90}, Vec3::right(), Vec3::forward()},
      {{90, 90, 0}, Vec3::up(), Vec3::right()},
      {{0, 90, 90}, Vec3::right(), Vec3::up()},
      {{90, 90, 90}, Vec3::right(), Vec3::right()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.euler << " applied to " << c.in);
    EXPECT_TRUE(vecNear(fromEuler(c.euler) * c.in, c.out));
  }
  EXPECT_TRUE(sameRotation(fromEuler(0, 90, 0), angleAxis(90, Vec3::up())));
  // A product applies its rightmost factor first, so roll stands last here.
  EXPECT_TRUE(sameRotation(fromEuler(30, 40, 50), fromEuler(0, 40, 0) * fromEuler(30, 0, 0) *
                                                      fromEuler(0, 0, 50)));
}

TEST(Quat, ToEulerRoundTripsIntoZeroTo360) {
  struct Case { Vec3 in; bool canonical; Vec3 out; };
  // canonical marks rows whose exact angles are checked. Pitch comes back between 0 and 90 or
  // between 270 and 360, so 120 turns into 60 with yaw and roll at 180, and -30 into 330.
  const Case cases[] = {
      {{0, 0, 0}, true, {0, 0, 0}},
      {{30, 45, 60}, true, {30, 45, 60}},
      {{-30, 400, -10}, true, {330, 40, 350}},
      {{0, 0, 360}, true, {0, 0, 0}},
      {{-90, 0, 0}, true, {270, 0, 0}},
      {{120, 0, 0}, true, {60, 180, 180}},  // pitch past vertical flips yaw and roll
      {{85, 359.5f, 0}, true, {85, 359.5f, 0}},
      // Gimbal lock: roll folds into yaw (pitch 90: yaw - roll; pitch 270: yaw + roll).
      {{90, 30, 0}, true, {90, 30, 0}},
      {{90, 30, 20}, true, {90, 10, 0}},
      {{270, 30, 20}, true, {270, 50, 0}},
      {{-270, 0, 0}, true, {90, 0, 0}},
      // Near the lock only the rotation must survive the trip.
      {{89.99f, 123, 45}, false, {}},
      {{90.001f, 10, -80}, false, {}},
      {{-89.9f, 200, 300}, false, {}},
      {{89.9999f, 77, 33}, false, {}},
      {{269.999f, 77, 33}, false, {}},
      {{270.0001f, -77, 33}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.in);
    const Quat q = fromEuler(c.in);
    const Vec3 e = toEuler(q);
    // The range excludes 360. A tiny negative angle plus 360 rounds to exactly 360 in float, so
    // wrapping by a plain addition would fail here.
    for (float a : {e.x, e.y, e.z}) {
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
    // Different angle triples can describe one rotation, so the trip is judged by the rotation,
    // with a wider tolerance than the default for float loss near vertical pitch.
    EXPECT_TRUE(sameRotation(fromEuler(e), q, 0.02f)) << "toEuler gave " << e;
    if (c.canonical) {
      // This compares raw numbers: 359.9999 in place of 0 fails although the rotation is nearly
      // the same.
      EXPECT_TRUE(vecNear(e, c.out, 1e-3f));
    }
  }
}

TEST(Quat, LookRotationIncludingDegenerateInputs) {
  struct Case { Vec3 forward, up; Quat expected; };
  // The length of forward is irrelevant, as (0, 0, 3) shows. For (1, 1, 0), yaw 90 faces right and
  // pitch -45 then lifts the view. Up only settles the roll: with right as up, the roll is -90.
  const Case cases[] = {
      {{0, 0, 3}, Vec3::up(), Quat::identity()},
      {{1, 0, 0}, Vec3::up(), fromEuler(0, 90, 0)},
      {{1, 1, 0}, Vec3::up(), fromEuler(-45, 90, 0)},
      {{0, 0, 1}, Vec3::right(), fromEuler(0, 0, -90)},
      // Forward parallel to up: a pure pitch, or a pure yaw for backwards.
      {{0, -2, 0}, Vec3::up(), fromEuler(90, 0, 0)},
      {{0, 1, 0}, Vec3::up(), fromEuler(-90, 0, 0)},
      {{0, 0, -1}, Vec3::forward(), fromEuler(0, 180, 0)},
      {{0, 0, 1}, Vec3::zero(), Quat::identity()},
      {Vec3::zero(), Vec3::up(), Quat::identity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "forward " << c.forward << " up " << c.up);
    const Quat q = lookRotation(c.forward, c.up);
    EXPECT_TRUE(sameRotation(q, c.expected));
    // A zero forward has no direction to reach, so only the identity fallback is checked.
    if (c.forward != Vec3::zero()) {
      EXPECT_TRUE(vecNear(q * Vec3::forward(), normalized(c.forward)));
    }
  }
}

TEST(Quat, FromToRotationIsShortestAndDefinedWhenOpposite) {
  struct Case { Vec3 from, to; Quat expected; };
  // Lengths do not matter: (0, 0, 2) to (0, -5, 0) is a plain quarter turn. A half turn needs an
  // axis perpendicular to from; for (1, 1, 0), up loses its part along from and leaves the
  // direction (-1, 1, 0).
  const Case cases[] = {
      {Vec3::forward(), Vec3::right(), angleAxis(90, Vec3::up())},
      {{0, 0, 2}, {0, -5, 0}, angleAxis(90, Vec3::right())},
      {Vec3::up(), Vec3::up(), Quat::identity()},
      // Opposite: 180 degrees about world up for horizontal directions, else about right.
      {Vec3::forward(), Vec3::back(), angleAxis(180, Vec3::up())},
      {{2, 0, 0}, {-1, 0, 0}, angleAxis(180, Vec3::up())},
      {Vec3::up(), Vec3::down(), angleAxis(180, Vec3::right())},
      {{1, 1, 0}, {-1, -1, 0}, angleAxis(180, Vec3{-1, 1, 0})},
      {Vec3::zero(), Vec3::up(), Quat::identity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    const Quat q = fromToRotation(c.from, c.to);
    EXPECT_TRUE(sameRotation(q, c.expected));
    // A zero from stays zero under any rotation, so it could not match to.
    if (c.from != Vec3::zero()) {
      EXPECT_TRUE(vecNear(q * normalized(c.from), normalized(c.to)));
    }
  }
}

TEST(Quat, InterpolationClampedUnclampedAndShortestPath) {
  const Quat a = Quat::identity();
  const Quat b = angleAxis(90, Vec3::up());
  struct Case { Quat to; float t; bool clamped; float expectedYaw; };
  // Yaw 270 is the same rotation as -90, so halfway along the shorter arc is -45, not 135. Without
  // clamping, t 1.5 carries on past 90 to 135, and t -0.5 goes backwards to -45.
  const Case cases[] = {
      {b, 0.5f, true, 45},   {b, 1.5f, true, 90},    {b, -1, true, 0},
      {b, 1.5f, false, 135}, {b, -0.5f, false, -45},
      {angleAxis(270, Vec3::up()), 0.5f, true, -45},  // shortest way round
      {b, 0.5f, false, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t << (c.clamped ? " clamped" : " unclamped"));
    const Quat q = c.clamped ? slerp(a, c.to, c.t) : slerpUnclamped(a, c.to, c.t);
    EXPECT_TRUE(sameRotation(q, angleAxis(c.expectedYaw, Vec3::up())));
  }
  // At t 0.5 symmetry puts even a component-wise blend at exactly 45 degrees, so this value does
  // not depend on lerp matching slerp at other t.
  EXPECT_TRUE(sameRotation(lerp(a, b, 0.5f), angleAxis(45, Vec3::up())));
  // t 3 clamps to the end.
  EXPECT_TRUE(sameRotation(lerp(a, b, 3), b));

  struct Step { float maxDeg, expectedYaw; };
  // A step larger than the 90 degrees left stops at the target, and a negative step stays put
  // instead of turning away.
  for (const Step s : {Step{30, 30}, Step{90, 90}, Step{500, 90}, Step{0, 0}, Step{-10, 0}}) {
    SCOPED_TRACE(testing::Message() << "rotateTowards by " << s.maxDeg);
    EXPECT_TRUE(sameRotation(rotateTowards(a, b, s.maxDeg), angleAxis(s.expectedYaw, Vec3::up())));
  }
}

TEST(Quat, NormalisationInverseAndAngles) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero and NaN quaternions have no direction to rescale. The fallback must be the identity
  // itself, hence the exact comparison.
  EXPECT_EQ(normalized(Quat{0, 0, 0, 0}), Quat::identity());
  EXPECT_EQ(normalized(Quat{nan, 0, 0, 1}), Quat::identity());
  // Dividing by a squared length of 0 would give NaN, so the inverse falls back too.
  EXPECT_EQ(inverse(Quat{0, 0, 0, 0}), Quat::identity());
  EXPECT_EQ(angleAxis(30, Vec3::zero()), Quat::identity());
  EXPECT_TRUE(sameRotation(normalized(Quat{0, 0, 0, 2}), Quat::identity()));

  const Quat q = fromEuler(10, 20, 30);
  EXPECT_TRUE(sameRotation(q * inverse(q), Quat::identity()));
  // Rotating and then undoing it must return the vector, which also checks the order of
  // application.
  EXPECT_TRUE(vecNear(inverse(q) * (q * Vec3{1, 2, 3}), {1, 2, 3}));

  EXPECT_NEAR(angle(Quat::identity(), angleAxis(60, Vec3::up())), 60, 1e-3f);
  // The negated quaternion is the same rotation, so the angle is 0 and not 360.
  EXPECT_NEAR(angle(q, Quat{-q.x, -q.y, -q.z, -q.w}), 0, 1e-6f);
  // The cosine of half this angle is about 1 - 1e-7, close to the limit of float precision, so
  // such small angles read as exactly 0.
  EXPECT_EQ(angle(Quat::identity(), angleAxis(0.05f, Vec3::up())), 0);  // below the threshold

  float deg = 0;
  Vec3 axis;
  // The angle comes back positive, so the axis flips: -90 about up is 90 about down.
  toAngleAxis(angleAxis(-90, Vec3::up()), deg, axis);
  EXPECT_NEAR(deg, 90, 1e-3f);
  EXPECT_TRUE(vecNear(axis, Vec3::down()));
}

TEST(Quat, UniformRotationsSpreadEvenly) {
  // Over an even grid of inputs the rotated forward axes average out to nearly zero.
  Vec3 sum;
  int n = 0;
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      for (int k = 0; k < 12; ++k) {
        // Inputs are cell midpoints, from 0.5/12 to 11.5/12, so the ends 0 and 1 are left out.
        const Quat q = uniformRotation((i + 0.5f) / 12, (j + 0.5f) / 12, (k + 0.5f) / 12);
        // Unit length matters because a longer or shorter quaternion could distort the sum.
        ASSERT_NEAR(std::sqrt(dot(q, q)), 1, 1e-5f);
        sum += q * Vec3::forward();
        ++n;
      }
    }
  }
  // The mean covers 12 * 12 * 12 = 1728 axes. If they all agreed its length would be 1; a bias
  // towards one side shows up as a length above 0.02.
  EXPECT_LT(length(sum / static_cast<float>(n)), 0.02f);
}

}  // namespace
}  // namespace engine

/*
 * Checks colour conversion and blending, gradients and animation curves against values worked out
 * by hand. Colours go through colorNear, which lets the channel with the largest difference
 * decide. Gradients and curves are built from keys out of time order, then sampled inside, between
 * and beyond them, and at NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MathTestUtil.h"
#include "engine/math/Color.h"
#include "engine/math/Curve.h"
#include "engine/math/Gradient.h"

namespace engine {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

::testing::AssertionResult colorNear(Color a, Color b) {
  const float d = std::fmax(std::fmax(std::fabs(a.r - b.r), std::fabs(a.g - b.g)),
                            std::fmax(std::fabs(a.b - b.b), std::fabs(a.a - b.a)));
  if (d <= 1e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " is not " << b;
}

TEST(Color, ConversionsClampAndRound) {
  // Channels scale by 255 and round: 0.5 gives 127.5, so 128, and 0.2 gives 51. Values outside 0
  // to 1 clamp first.
  EXPECT_EQ(toColor32({0.5f, 1.2f, -1, 0.2f}), (Color32{128, 255, 0, 51}));
  // NaN becomes 0; 0.002 gives 0.51, which rounds up to 1.
  EXPECT_EQ(toColor32({kNaN, 0.999f, 0.002f, 1}), (Color32{0, 255, 1, 255}));
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    ASSERT_EQ(toColor32(toColor(Color32{b, b, b, b})), (Color32{b, b, b, b}));
  }
  EXPECT_TRUE(colorNear(toColor(Color32{255, 0, 51, 0}), {1, 0, 0.2f, 0}));
  EXPECT_TRUE(colorNear(lerp(Color::black(), Color::white(), 0.25f), {0.25f, 0.25f, 0.25f, 1}));
  // t is clamped, so 7 acts as 1.
  EXPECT_EQ(lerp(Color::black(), Color::clear(), 7), Color::clear());
}

TEST(Gradient, BlendsUnsortedKeysAndHoldsEnds) {
  // The blue key has a NaN time and is dropped, which leaves the three colour keys counted below.
  const Gradient g({{Color::white(), 0.8f}, {Color::red(), 0.2f}, {Color::green(), 0.5f},
                    {Color::blue(), kNaN}},
                   {{1, 0.5f}, {0, 0}});
  struct Case { float t; Color expected; };
  // Colour and alpha blend separately. At 0.35, colour is halfway from red (0.2) to green (0.5),
  // while alpha has covered 0.35 / 0.5 = 0.7.
  const Case cases[] = {
      {-1, {1, 0, 0, 0}},          {0.2f, {1, 0, 0, 0.4f}},  {0.35f, {0.5f, 0.5f, 0, 0.7f}},
      {0.5f, {0, 1, 0, 1}},        {0.65f, {0.5f, 1, 0.5f, 1}}, {0.8f, {1, 1, 1, 1}},
      {5, {1, 1, 1, 1}},           {kNaN, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t);
    EXPECT_TRUE(colorNear(g.evaluate(c.t), c.expected));
  }
  EXPECT_EQ(g.colorKeys().size(), 3u);
  EXPECT_EQ(Gradient().evaluate(0.3f), Color::white());
  EXPECT_TRUE(colorNear(Gradient({}, {{0.25f, 0}}).evaluate(0.9f), {1, 1, 1, 0.25f}));
}

TEST(Curve, SlopeFactorCurveIsHermiteWithFlatTangents) {
  const Curve slope({{-90, 1}, {0, 1}, {90, 0}});
  struct Case { float angle, expected; };
  // With flat tangents the fall is 1 - 3u² + 2u³; angle 30 is u = 1/3, giving 20/27.
  const Case cases[] = {
      {0, 1},           {30, 20.0f / 27},  {45, 0.5f},  {60, 7.0f / 27}, {90, 0},
      {-120, 1},        {120, 0},          {-45, 1},    {kNaN, 1},
      {-std::numeric_limits<float>::infinity(), 1}, {std::numeric_limits<float>::infinity(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle);
    EXPECT_NEAR(slope.evaluate(c.angle), c.expected, 1e-5f);
  }
}

TEST(Curve, TangentsScaleWithSegmentDurationAndKeysStaySorted) {
  // Tangent 1 at both ends of a 2-long segment from 0 to 2 is the straight line.
  const Curve line({{2, 2, 1, 0}, {0, 0, 0, 1}});
  // Tangents must be multiplied by the segment's length of 2; unscaled they would give 0.40625
  // here.
  EXPECT_NEAR(line.evaluate(0.5f), 0.5f, 1e-5f);
  EXPECT_NEAR(line.evaluate(1.5f), 1.5f, 1e-5f);

  const Curve lin = Curve::linear({{3, 0}, {0, 0}, {2, 2}});
  // Slopes come from the neighbours in time: 2 / 2 before the key, -2 / 1 after.
  EXPECT_FLOAT_EQ(lin.keys()[1].inTangent, 1);
  EXPECT_FLOAT_EQ(lin.keys()[1].outTangent, -2);
  for (float t : {0.5f, 1.0f, 2.5f}) {
    EXPECT_NEAR(lin.evaluate(t), t <= 2 ? t : 2 - 2 * (t - 2), 1e-5f) << "t " << t;
  }

  Curve c;
  EXPECT_EQ(c.evaluate(3), 0);
  EXPECT_EQ(c.addKey({1, 5}), 0);
  EXPECT_EQ(c.evaluate(-3), 5);
  EXPECT_EQ(c.evaluate(3), 5);
  // addKey returns the sorted index, so the earlier key lands at 0.
  EXPECT_EQ(c.addKey({0, 1}), 0);
  EXPECT_EQ(c.addKey({kNaN, 9}), -1);
  EXPECT_NEAR(c.evaluate(0.5f), 3, 1e-5f);
  EXPECT_EQ(c.keys().size(), 2u);
}

}  // namespace
}  // namespace engine

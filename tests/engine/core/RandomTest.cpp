// Range rules and distributions of the per-world random source.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "engine/core/Random.h"

namespace engine::test {
namespace {

TEST(Random, IntegerRangesExcludeTheUpperEnd) {
  struct Case {
    int min, max;
    std::set<int> expected;
  } cases[] = {
      {0, 3, {0, 1, 2}},
      {-2, 1, {-2, -1, 0}},
      {5, 6, {5}},
      {4, 4, {4}},   // empty range gives min
      {7, 2, {7}},   // reversed range gives min
  };
  Random r(1);
  for (const Case& c : cases) {
    // Comparing whole sets checks two things: no draw falls outside the range, and with 2000 draws
    // each value in it turns up.
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(r.range(c.min, c.max));
    EXPECT_EQ(seen, c.expected) << c.min << ".." << c.max;
  }
  for (int i = 0; i < 1000; ++i) {
    // The width of this range does not fit in an int, so a plain int subtraction would overflow.
    int v = r.range(INT_MIN, INT_MAX);
    EXPECT_LT(v, INT_MAX);
  }
}

TEST(Random, FloatRangesIncludeBothEnds) {
  Random r(2);
  for (int i = 0; i < 10000; ++i) {
    float v = r.range(-1.5f, 2.5f);
    ASSERT_GE(v, -1.5f);
    ASSERT_LE(v, 2.5f);
    float w = r.range(3.0f, 1.0f);  // either order
    ASSERT_GE(w, 1.0f);
    ASSERT_LE(w, 3.0f);
  }
  EXPECT_EQ(r.range(2.0f, 2.0f), 2.0f);
  // value() maps the largest draw onto exactly 1.
  bool sawHigh = false;
  // About one uniform draw in 10000 lies above 0.9999, so some 20 are expected in 200000. The
  // fixed seed makes the outcome repeatable.
  for (int i = 0; i < 200000 && !sawHigh; ++i) sawHigh = r.value() > 0.9999f;
  EXPECT_TRUE(sawHigh);
}

TEST(Random, SameSeedSameStreamAndShapes) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 16; ++i) {
    float x = a.value();
    EXPECT_EQ(x, b.value());
    // One difference in 16 draws is enough, as two streams may agree on a single value by chance.
    differs |= x != c.value();
  }
  EXPECT_TRUE(differs);

  Random r(3);
  Vec3 mean{};
  for (int i = 0; i < 20000; ++i) {
    Vec3 p = r.insideUnitSphere();
    ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f + 1e-6f);
    mean = mean + p;
    Vec3 s = r.onUnitSphere();
    ASSERT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 1.0f, 1e-5f);
    Vec2 q = r.insideUnitCircle();
    ASSERT_LE(q.x * q.x + q.y * q.y, 1.0f + 1e-6f);
    Quat rot = r.rotationUniform();
    ASSERT_NEAR(rot.x * rot.x + rot.y * rot.y + rot.z * rot.z + rot.w * rot.w, 1.0f, 1e-4f);
  }
  // Points spread evenly in the sphere have a mean near zero. With 20000 of them the standard
  // error per axis is about 0.003, far below the 0.02 allowed.
  EXPECT_NEAR(mean.x / 20000, 0.0f, 0.02f);
  EXPECT_NEAR(mean.y / 20000, 0.0f, 0.02f);
}

}  // namespace
}  // namespace engine::test

/*
 * Checks 4x4 matrices by what they do to points and by multiplying them with their inverses,
 * within a tolerance that nearIdentity applies to each element.
 */
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "engine/math/Mat4.h"

namespace engine {
namespace {

using test::vecNear;

::testing::AssertionResult nearIdentity(const Mat4& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const float want = r == c ? 1.0f : 0.0f;
      if (std::fabs(m(r, c) - want) > 1e-4f) {
        return ::testing::AssertionFailure() << "element (" << r << ", " << c << ") is " << m(r, c);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Mat4, TrsMapsPointsAndDirections) {
  const Quat rot = fromEuler(10, 20, 30);
  const Mat4 m = Mat4::trs({1, 2, 3}, rot, {2, 3, 4});
  const Vec3 p{0.5f, -1, 2};
  // Scale acts first, then rotation, then translation; multiplyVector below leaves the translation
  // out.
  EXPECT_TRUE(vecNear(m.multiplyPoint(p), rot * scale(p, {2, 3, 4}) + Vec3{1, 2, 3}));
  EXPECT_TRUE(vecNear(m.multiplyVector(p), rot * scale(p, {2, 3, 4})));
  // Translation then yaw: a child one unit ahead of a parent turned right lands to its right.
  const Mat4 parent = Mat4::trs({0, 0, 5}, fromEuler(0, 90, 0), Vec3::one());
  const Mat4 child = Mat4::trs({0, 0, 1}, Quat::identity(), Vec3::one());
  // Yaw 90 turns the child's (0, 0, 1) into (1, 0, 0) before 5 is added on z. Swapped factors
  // would give (0, 0, 6).
  EXPECT_TRUE(vecNear((parent * child).multiplyPoint(Vec3::zero()), {1, 0, 5}));
}

TEST(Mat4, InverseRoundTripsForAffineAndProjectiveMatrices) {
  Mat4 projective = Mat4::identity();
  // The fourth row and fourth column both differ from the identity's, so an inverse that assumes
  // an affine matrix fails here.
  const float values[16] = {2, 0.5f, 0, 0.1f, -1, 3, 0.2f, 0, 0, 1, 4, 0.3f, 5, -2, 1, 1};
  std::copy(std::begin(values), std::end(values), projective.m);
  const Mat4 cases[] = {
      Mat4::identity(),
      Mat4::trs({1, 2, 3}, fromEuler(10, 20, 30), {2, 3, 4}),
      Mat4::trs({-7, 0, 0.5f}, fromEuler(90, 0, 270), {0.01f, 1, 100}),
      projective,
  };
  for (const Mat4& m : cases) {
    // A true inverse cancels from both sides; the member and free forms are both covered.
    EXPECT_TRUE(nearIdentity(m.inverse() * m));
    EXPECT_TRUE(nearIdentity(m * inverse(m)));
    EXPECT_EQ(m.transposed().transposed(), m);
  }
  const Vec3 p{3, -4, 5};
  // The round trip holds only if multiplyPoint divides by w.
  EXPECT_TRUE(vecNear(projective.inverse().multiplyPoint(projective.multiplyPoint(p)), p, 1e-3f));

  // Zero scale on y makes the determinant 0, so no inverse exists and the result is Mat4{}.
  const Mat4 flat = Mat4::trs(Vec3::zero(), Quat::identity(), {1, 0, 1});
  EXPECT_EQ(flat.inverse(), Mat4{});
}

}  // namespace
}  // namespace engine

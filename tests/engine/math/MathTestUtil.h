#pragma once
// Tolerant comparisons for math tests, with readable failure messages.
#include <gtest/gtest.h>

#include "engine/math/Print.h"
#include "engine/math/Quat.h"

namespace engine::test {

inline ::testing::AssertionResult vecNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  if (distance(actual, expected) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not within " << tol << " of " << expected;
}

// Same rotation (q and -q count as equal), within tolDeg degrees.
inline ::testing::AssertionResult sameRotation(Quat actual, Quat expected, float tolDeg = 0.01f) {
  if (approximatelyEqual(actual, expected, tolDeg)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not the rotation " << expected;
}

}  // namespace engine::test

#pragma once
// 4x4 float matrix, column-major (element (row, col) at m[col * 4 + row]); it maps column
// vectors, so a * b applies b first.
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace engine {

struct Mat4 {
  float m[16] = {};

  static Mat4 identity();
  // Scales, then rotates, then translates.
  static Mat4 trs(Vec3 pos, Quat rot, Vec3 scale);

  constexpr float& operator()(int row, int col) { return m[col * 4 + row]; }
  constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }

  // Full transform of a point, divided by the resulting w when that is not 0 or 1.
  Vec3 multiplyPoint(Vec3 p) const;
  // Direction only: the upper 3x3 part, no translation.
  Vec3 multiplyVector(Vec3 v) const;
  // General inverse; a singular matrix gives the all-zero matrix.
  Mat4 inverse() const;
  Mat4 transposed() const;

  bool operator==(const Mat4&) const = default;
};

Mat4 operator*(const Mat4& a, const Mat4& b);
inline Mat4 inverse(const Mat4& a) { return a.inverse(); }

}  // namespace engine

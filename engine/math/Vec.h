/*
 * Defines the float vector value types and the free functions that work on them. The structs
 * supply the compound operators and named constants; the Vector concept then lets one template
 * serve all three sizes for arithmetic, length, interpolation and projection. Cross products and
 * signed angles exist only for Vec3. Degenerate input mostly yields the zero vector or a zero
 * angle, which callers can test with an exact comparison against zero().
 */
#pragma once
// 2-, 3- and 4-component float vectors. Y is up, Z forward, X right (left-handed).
#include <cmath>
#include <concepts>

#include "engine/math/Mathf.h"

namespace engine {

struct Vec2 {
  // The zero defaults matter beyond convenience: V{} is what the templates below return for "no
  // result".
  float x = 0, y = 0;

  static constexpr Vec2 zero() { return {0, 0}; }
  static constexpr Vec2 one() { return {1, 1}; }
  static constexpr Vec2 up() { return {0, 1}; }
  static constexpr Vec2 down() { return {0, -1}; }
  static constexpr Vec2 right() { return {1, 0}; }
  static constexpr Vec2 left() { return {-1, 0}; }

  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 down() { return {0, -1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 back() { return {0, 0, -1}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 left() { return {-1, 0, 0}; }

  constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  // Exact comparison per component, with no tolerance: -0 equals 0, and a vector holding NaN is
  // not equal even to itself.
  constexpr bool operator==(const Vec3&) const = default;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;

  static constexpr Vec4 zero() { return {0, 0, 0, 0}; }
  static constexpr Vec4 one() { return {1, 1, 1, 1}; }

  constexpr Vec4& operator+=(Vec4 o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  constexpr Vec4& operator-=(Vec4 o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
  constexpr Vec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  constexpr Vec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
  constexpr bool operator==(const Vec4&) const = default;
};

// Restricts the templates below to these three types, so that their operators do not compete for
// other types such as Quat.
template <class V>
concept Vector = std::same_as<V, Vec2> || std::same_as<V, Vec3> || std::same_as<V, Vec4>;

// Arithmetic is written once on top of the compound operators.
template <Vector V> constexpr V operator+(V a, V b) { return a += b; }
// The left operand is a by-value copy, so changing it with the compound operator leaves the
// caller's vector alone.
template <Vector V> constexpr V operator-(V a, V b) { return a -= b; }
template <Vector V> constexpr V operator*(V a, float s) { return a *= s; }
template <Vector V> constexpr V operator*(float s, V a) { return a *= s; }
template <Vector V> constexpr V operator/(V a, float s) { return a /= s; }
template <Vector V> constexpr V operator-(V a) { return a *= -1.0f; }

constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr float dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// With these axes, cross(up, forward) is right and cross(forward, right) is up; swapping the
// arguments flips the sign.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr Vec2 scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr Vec4 scale(Vec4 a, Vec4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

// fmin and fmax work per component and return the other operand when one is NaN, so a NaN does not
// spread from one side.
inline Vec2 min(Vec2 a, Vec2 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y)}; }
inline Vec3 min(Vec3 a, Vec3 b) {
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
inline Vec2 max(Vec2 a, Vec2 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}; }
inline Vec3 max(Vec3 a, Vec3 b) {
  return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}

inline bool isFinite(Vec2 v) { return isFinite(v.x) && isFinite(v.y); }
inline bool isFinite(Vec3 v) { return isFinite(v.x) && isFinite(v.y) && isFinite(v.z); }

template <Vector V> constexpr float sqrLength(V v) { return dot(v, v); }
template <Vector V> inline float length(V v) { return std::sqrt(dot(v, v)); }
template <Vector V> inline float distance(V a, V b) { return length(a - b); }

// Vectors shorter than 1e-5 have no usable direction and become zero.
template <Vector V> inline V normalized(V v) {
  const float len = length(v);
  // A NaN length fails the comparison, so it also gives the zero vector.
  return len > 1e-5f ? v / len : V{};
}

template <Vector V> constexpr V lerpUnclamped(V a, V b, float t) { return a + (b - a) * t; }
template <Vector V> constexpr V lerp(V a, V b, float t) { return lerpUnclamped(a, b, clamp01(t)); }

// Moves cur towards target by at most maxDistance, landing exactly on it when close enough.
template <Vector V> inline V moveTowards(V cur, V target, float maxDistance) {
  const V d = target - cur;
  const float len = length(d);
  // The zero test matters for a negative maxDistance, which the first test lets through and which
  // would then divide by zero.
  if (len <= maxDistance || len == 0.0f) return target;
  return cur + d * (maxDistance / len);
}

template <Vector V> inline V clampLength(V v, float maxLength) {
  const float sq = sqrLength(v);
  // Comparing squares spares the root for vectors already short enough. (3, 4) limited to 1 has sq
  // = 25 and is scaled by 0.2 to (0.6, 0.8).
  if (sq <= maxLength * maxLength) return v;
  return v * (maxLength / std::sqrt(sq));
}

// Projection of v onto the line along onNormal (zero for a near-zero onNormal).
template <Vector V> constexpr V project(V v, V onNormal) {
  const float sq = dot(onNormal, onNormal);
  if (sq < 1e-15f) return V{};
  // Dividing by the squared length means onNormal need not be a unit vector.
  return onNormal * (dot(v, onNormal) / sq);
}

template <Vector V> constexpr V projectOnPlane(V v, V planeNormal) {
  // A near-zero normal projects to zero, so v comes back unchanged.
  return v - project(v, planeNormal);
}

// Mirrors dir off the surface with unit normal n.
template <Vector V> constexpr V reflect(V dir, V n) { return dir - n * (2.0f * dot(n, dir)); }

// Unsigned angle in degrees, 0 when either vector is (nearly) zero.
template <Vector V> inline float angle(V a, V b) {
  const float denom = std::sqrt(sqrLength(a) * sqrLength(b));
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the quotient slightly beyond 1, where acos would return NaN.
  return std::acos(clamp(dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

// Angle from -> to, signed like a rotation about axis (a right turn about up is positive).
inline float signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  // sign(0) is +1, so parallel vectors give 0 and opposite ones +180 whatever the axis. Forward to
  // right about up gives +90.
  return angle(from, to) * sign(dot(axis, cross(from, to)));
}

}  // namespace engine

#pragma once
// Unit quaternions for rotations. Conventions: Y up, Z forward, left-handed; angles in degrees.
// A positive turn about X tilts forward down, about Y turns it right. Euler angles
// (x = pitch, y = yaw, z = roll) apply roll first, then pitch, then yaw: q = qY * qX * qZ.
#include "engine/math/Vec.h"

namespace engine {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quat identity() { return {0, 0, 0, 1}; }
  constexpr bool operator==(const Quat&) const = default;
};

// a * b applies b first, then a.
constexpr Quat operator*(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates v by the unit quaternion q.
constexpr Vec3 operator*(Quat q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  const Vec3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}

constexpr float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The zero quaternion and any non-finite one become the identity.
Quat normalized(Quat q);
// Inverse rotation: the conjugate of the normalised quaternion.
Quat inverse(Quat q);

// deg degrees about axis; a (nearly) zero axis gives the identity.
Quat angleAxis(float deg, Vec3 axis);
// deg in [0, 180] and a unit axis; the identity gives 0 degrees about +X.
void toAngleAxis(Quat q, float& deg, Vec3& axis);

Quat fromEuler(float x, float y, float z);
inline Quat fromEuler(Vec3 deg) { return fromEuler(deg.x, deg.y, deg.z); }
// Euler angles with each angle in [0, 360) and pitch within [0, 90] or [270, 360). At pitch
// 90 or 270 (gimbal lock) roll is reported as 0 and the whole turn about the vertical as yaw.
Vec3 toEuler(Quat q);

// The rotation whose basis has the given unit right, up and forward axes.
Quat fromBasis(Vec3 right, Vec3 up, Vec3 forward);
// Turns +Z to forward and +Y as near to up as possible. Zero forward gives the identity. When
// forward is parallel to up (or up is zero) the result is fromToRotation(+Z, forward): looking
// straight down or up is then a pure pitch, and looking along -Z a pure 180-degree yaw.
Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
// Shortest rotation taking the direction from to the direction to (identity if either is
// zero). For opposite directions it turns 180 degrees about the part of world up perpendicular
// to from (a yaw for horizontal directions), or about world right when from is vertical.
Quat fromToRotation(Vec3 from, Vec3 to);

// Spherical interpolation along the shortest path; slerp clamps t to 0..1.
Quat slerp(Quat a, Quat b, float t);
Quat slerpUnclamped(Quat a, Quat b, float t);
// Normalised linear interpolation along the shortest path, t clamped to 0..1.
Quat lerp(Quat a, Quat b, float t);
// Turns from towards to by at most maxDegrees (not past to; negative counts as 0).
Quat rotateTowards(Quat from, Quat to, float maxDegrees);
// Angle in degrees between two rotations: 2 acos(min(|dot|, 1)) of the unit quaternions, 0 when
// that dot is above 0.999999.
float angle(Quat a, Quat b);
bool approximatelyEqual(Quat a, Quat b, float tolDeg);
// A rotation uniformly distributed over all rotations, from three numbers uniform in [0, 1].
Quat uniformRotation(float u1, float u2, float u3);

}  // namespace engine

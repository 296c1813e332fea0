/*
 * Builds, combines and takes apart rotations held as quaternions. Inputs are normalised on entry
 * by nearly every function, so callers may pass slightly drifted values, and degenerate input
 * falls back to a defined rotation instead of NaN. Since q and -q are the same rotation, the
 * interpolation and angle code flips signs or takes absolute values to stay on the shorter path.
 * Directions go through fromBasis or fromToRotation, Euler angles through angleAxis products and
 * back through matrix entries.
 */
#include "engine/math/Quat.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr Quat negated(Quat q) { return {-q.x, -q.y, -q.z, -q.w}; }

// Precise angle between unit quaternions, from the half-angle of a^-1 * b.
float preciseAngle(Quat a, Quat b) {
  const Quat d = inverse(a) * normalized(b);
  const float s = length(Vec3{d.x, d.y, d.z});
  // atan2 stays accurate for tiny angles, where acos of a dot near 1 loses its digits. fabs treats
  // q and -q as equal, which keeps the result within 0 to 180.
  return 2.0f * std::atan2(s, std::fabs(d.w)) * kRad2Deg;
}

// Wraps degrees into [0, 360), with float noise just below 360 read as 0.
float wrapDegrees(double deg) {
  double r = std::fmod(deg, 360.0);
  // fmod keeps the sign of its input, so -30 stays -30 here and becomes 330.
  if (r < 0.0) r += 360.0;
  if (r >= 360.0 - 1e-4) r = 0.0;
  return static_cast<float>(r);
}

}  // namespace

Quat normalized(Quat q) {
  const float len = std::sqrt(dot(q, q));
  // Written as a negated comparison so that a NaN length is caught too.
  if (!(len > 1e-6f) || !std::isfinite(len)) return Quat::identity();
  return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat inverse(Quat q) {
  const Quat n = normalized(q);
  return {-n.x, -n.y, -n.z, n.w};
}

Quat angleAxis(float deg, Vec3 axis) {
  const Vec3 a = normalized(axis);
  if (a == Vec3::zero()) return Quat::identity();
  const float half = deg * kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

void toAngleAxis(Quat q, float& deg, Vec3& axis) {
  Quat n = normalized(q);
  // Choosing the representative with w >= 0 keeps the angle at 180 or less: 270 degrees about +Y
  // comes out as 90 about -Y.
  if (n.w < 0.0f) n = negated(n);
  const Vec3 v{n.x, n.y, n.z};
  const float s = length(v);
  if (s < 1e-7f) {
    deg = 0.0f;
    axis = Vec3::right();
    return;
  }
  deg = 2.0f * std::atan2(s, n.w) * kRad2Deg;
  axis = v / s;
}

Quat fromEuler(float x, float y, float z) {
  return angleAxis(y, Vec3::up()) * angleAxis(x, Vec3::right()) * angleAxis(z, Vec3::forward());
}

Vec3 toEuler(Quat q) {
  const Quat n = normalized(q);
  const double x = n.x, y = n.y, z = n.z, w = n.w;
  // Entries of the rotation matrix R = Ry * Rx * Rz (row, column) that the angles come from.
  const double m00 = 1 - 2 * (y * y + z * z);
  const double m01 = 2 * (x * y - w * z);
  const double m02 = 2 * (x * z + w * y);
  const double m10 = 2 * (x * y + w * z);
  const double m11 = 1 - 2 * (x * x + z * z);
  const double m12 = 2 * (y * z - w * x);
  const double m20 = 2 * (x * z - w * y);
  const double m21 = 2 * (y * z + w * x);
  const double m22 = 1 - 2 * (x * x + y * y);
  // The non-negative root equals |cos pitch|, which confines pitch to -90..90 before wrapping; -30
  // is then reported as 330.
  const double cosPitch = std::sqrt(m10 * m10 + m11 * m11);
  const double pitch = std::atan2(-m12, cosPitch);
  double yaw = 0.0;
  double roll = 0.0;
  if (cosPitch > 1e-5) {
    yaw = std::atan2(m02, m22);
    // Roll from Ry(yaw)^T * R = Rx * Rz, whose first row is (cos roll, -sin roll, 0). Unlike
    // the small entries m10 and m11 near the lock, this row stays well conditioned, and it
    // absorbs any error in yaw so the angles still rebuild the same rotation.
    const double cy = std::cos(yaw);
    const double sy = std::sin(yaw);
    roll = std::atan2(-(cy * m01 - sy * m21), cy * m00 - sy * m20);
  } else {
    // Gimbal lock: only yaw and roll together are defined; give all of it to yaw.
    yaw = std::atan2(-m20, m00);
  }
  constexpr double kToDeg = 180.0 / 3.14159265358979323846;
  return {wrapDegrees(pitch * kToDeg), wrapDegrees(yaw * kToDeg), wrapDegrees(roll * kToDeg)};
}

Quat fromBasis(Vec3 r, Vec3 u, Vec3 f) {
  // Columns of the rotation matrix are r, u, f.
  const float trace = r.x + u.y + f.z;
  Quat q;
  // Each branch divides by four times the component it takes from the diagonal, choosing a large
  // one so the division stays stable. A half turn about Y has trace -1 and u.y = 1, so the third
  // branch gets s = 4 and q = (0, 1, 0, 0).
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
  } else if (r.x > u.y && r.x > f.z) {
    const float s = std::sqrt(1.0f + r.x - u.y - f.z) * 2.0f;
    q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (u.y > f.z) {
    const float s = std::sqrt(1.0f + u.y - r.x - f.z) * 2.0f;
    q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    const float s = std::sqrt(1.0f + f.z - r.x - u.y) * 2.0f;
    q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
  }
  return normalized(q);
}

Quat lookRotation(Vec3 forward, Vec3 up) {
  const Vec3 f = normalized(forward);
  if (f == Vec3::zero()) return Quat::identity();
  const Vec3 r = normalized(cross(up, f));
  // up gives no sideways direction here, so fromBasis would receive a zero axis.
  if (r == Vec3::zero()) return fromToRotation(Vec3::forward(), f);
  return fromBasis(r, cross(f, r), f);
}

Quat fromToRotation(Vec3 from, Vec3 to) {
  const Vec3 a = normalized(from);
  const Vec3 b = normalized(to);
  if (a == Vec3::zero() || b == Vec3::zero()) return Quat::identity();
  const float d = dot(a, b);
  // For opposite directions both the cross product and 1 + d vanish, leaving no axis to normalise.
  // One is picked perpendicular to a, and w = 0 makes it a half turn.
  if (d < -1.0f + 1e-6f) {
    Vec3 axis = normalized(projectOnPlane(Vec3::up(), a));
    if (axis == Vec3::zero()) axis = normalized(projectOnPlane(Vec3::right(), a));
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  const Vec3 c = cross(a, b);
  // (sin, 1 + cos) of the full angle points the same way as (sin, cos) of half of it, so
  // normalising halves the angle without trigonometry. From +Z to +X gives (0, 1, 0, 1), which is
  // 90 degrees about Y.
  return normalized(Quat{c.x, c.y, c.z, 1.0f + d});
}

Quat slerpUnclamped(Quat a, Quat b, float t) {
  a = normalized(a);
  b = normalized(b);
  float c = dot(a, b);
  if (c < 0.0f) {
    b = negated(b);
    c = -c;
  }
  float wa = 1.0f - t;
  float wb = t;
  // Nearly equal rotations keep the linear weights, because sin(theta) would approach zero as a
  // divisor.
  if (c < 0.9995f) {
    const float theta = std::acos(c);
    const float s = std::sin(theta);
    wa = std::sin(wa * theta) / s;
    wb = std::sin(wb * theta) / s;
  }
  return normalized({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                     a.w * wa + b.w * wb});
}

Quat slerp(Quat a, Quat b, float t) { return slerpUnclamped(a, b, clamp01(t)); }

Quat lerp(Quat a, Quat b, float t) {
  a = normalized(a);
  b = normalized(b);
  if (dot(a, b) < 0.0f) b = negated(b);
  t = clamp01(t);
  const float s = 1.0f - t;
  return normalized({a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w * s + b.w * t});
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
  const float total = preciseAngle(from, to);
  // Also avoids dividing by zero below. With 90 degrees to go and maxDegrees 30, t becomes 1/3.
  if (total <= 0.0f) return normalized(to);
  return slerpUnclamped(from, to, clamp01(std::fmax(0.0f, maxDegrees) / total));
}

float angle(Quat a, Quat b) {
  const float d = std::fmin(std::fabs(dot(normalized(a), normalized(b))), 1.0f);
  // The cutoff reads rotations less than about 0.16 degrees apart as equal; approximatelyEqual
  // uses preciseAngle, so it can honour smaller tolerances.
  if (d > 0.999999f) return 0.0f;
  return 2.0f * std::acos(d) * kRad2Deg;
}

bool approximatelyEqual(Quat a, Quat b, float tolDeg) { return preciseAngle(a, b) <= tolDeg; }

Quat uniformRotation(float u1, float u2, float u3) {
  // Keeps both square roots real; r1 and r2 then satisfy r1² + r2² = 1, giving a unit quaternion.
  u1 = clamp01(u1);
  const float r1 = std::sqrt(1.0f - u1);
  const float r2 = std::sqrt(u1);
  const float t1 = 2.0f * kPi * u2;
  const float t2 = 2.0f * kPi * u3;
  return normalized({r1 * std::sin(t1), r1 * std::cos(t1), r2 * std::sin(t2), r2 * std::cos(t2)});
}

}  // namespace engine

#pragma once
// Scalar helpers shared by the whole engine. Angles are in degrees.
#include <cmath>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
// Tolerance for "nearly equal" float comparisons, relative to magnitudes of at least 1.
constexpr float kEpsilon = 1e-5f;

constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr float lerp(float a, float b, float t) { return lerpUnclamped(a, b, clamp01(t)); }

// Where v lies between a and b, clamped to 0..1; 0 when a == b.
constexpr float inverseLerp(float a, float b, float v) {
  return a == b ? 0.0f : clamp01((v - a) / (b - a));
}

inline float sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
inline bool isFinite(float f) { return std::isfinite(f); }

inline bool approximately(float a, float b) {
  const float scale = std::fmax(1.0f, std::fmax(std::fabs(a), std::fabs(b)));
  return std::fabs(a - b) <= kEpsilon * scale;
}

inline float moveTowards(float cur, float target, float maxDelta) {
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + sign(target - cur) * maxDelta;
}

// Wraps t into [0, len); 0 when len is not positive.
inline float repeat(float t, float len) {
  if (!(len > 0.0f)) return 0.0f;
  const float r = t - std::floor(t / len) * len;
  return r >= len ? 0.0f : clamp(r, 0.0f, len);
}

// Goes 0 -> len -> 0 as t grows.
inline float pingPong(float t, float len) {
  const float r = repeat(t, len * 2.0f);
  return len - std::fabs(r - len);
}

// Shortest signed difference b - a in degrees, in (-180, 180].
inline float deltaAngle(float a, float b) {
  float d = repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

inline float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

inline float moveTowardsAngle(float cur, float target, float maxDelta) {
  const float d = deltaAngle(cur, target);
  if (-maxDelta < d && d < maxDelta) return target;
  return moveTowards(cur, cur + d, maxDelta);
}

// Critically damped spring towards target; vel carries the speed between calls. It never
// overshoots the target and does nothing for a non-positive dt.
inline float smoothDamp(float cur, float target, float& vel, float smoothTime, float maxSpeed,
                        float dt) {
  if (!(dt > 0.0f)) return cur;
  smoothTime = std::fmax(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  const float change = clamp(cur - target, -maxChange, maxChange);
  const float goal = cur - change;
  const float temp = (vel + omega * change) * dt;
  vel = (vel - omega * temp) * decay;
  float out = goal + (change + temp) * decay;
  if ((target - cur > 0.0f) == (out > target)) {
    out = target;
    vel = 0.0f;
  }
  return out;
}

}  // namespace engine

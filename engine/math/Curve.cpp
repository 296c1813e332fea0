/*
 * Keeps keys sorted by time and evaluates the cubic between the two keys around t. The constructor
 * and addKey() both keep that order and refuse non-finite times, which the binary search in
 * evaluate() relies on.
 */
#include "engine/math/Curve.h"

#include <cmath>

#include "engine/math/Keys.h"

namespace engine {

Curve::Curve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
  std::erase_if(keys_, [](const CurveKey& k) { return !std::isfinite(k.time); });
  keys::sortByTime(keys_);
}

Curve Curve::linear(std::vector<CurveKey> keys) {
  Curve c(std::move(keys));
  std::vector<CurveKey>& k = c.keys_;
  for (std::size_t i = 0; i + 1 < k.size(); ++i) {
    const float dt = k[i + 1].time - k[i].time;
    // Keys at the same time form a step; a slope of 0 avoids dividing by zero.
    const float slope = dt > 0.0f ? (k[i + 1].value - k[i].value) / dt : 0.0f;
    k[i].outTangent = slope;
    k[i + 1].inTangent = slope;
  }
  if (k.size() > 1) {
    k.front().inTangent = k.front().outTangent;
    k.back().outTangent = k.back().inTangent;
  } else if (k.size() == 1) {
    k.front().inTangent = k.front().outTangent = 0.0f;
  }
  return c;
}

int Curve::addKey(CurveKey key) {
  if (!std::isfinite(key.time)) return -1;
  const std::size_t i = keys::firstAfter(keys_, key.time);
  keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(i), key);
  return static_cast<int>(i);
}

float Curve::evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  // Infinities hold the end they point to; NaN reads as the first key.
  if (std::isnan(t) || t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // Here t lies strictly between the end keys, so both neighbours exist and dt is above 0.
  const std::size_t i = keys::firstAfter(keys_, t);
  const CurveKey& a = keys_[i - 1];
  const CurveKey& b = keys_[i];
  const float dt = b.time - a.time;
  const float u = (t - a.time) / dt;
  const float u2 = u * u;
  const float u3 = u2 * u;
  // Tangents are scaled by dt because u runs over 0..1. Keys (0, 0) and (2, 4) with tangents 2
  // give 0.5 + 2 - 0.5 = 2 at t = 1.
  return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * dt * a.outTangent +
         (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * dt * b.inTangent;
}

}  // namespace engine

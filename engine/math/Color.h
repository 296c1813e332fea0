/*
 * Holds the two colour forms, the conversions between them and linear blending. Channels are not
 * clamped when a Color is made or blended without clamping, only on the way to bytes.
 */
#pragma once
// Colours as floats (0..1 per channel) and as 8-bit channels.
#include <cmath>
#include <cstdint>

#include "engine/math/Mathf.h"

namespace engine {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color yellow() { return {1, 1, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  constexpr bool operator==(const Color&) const = default;
};

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;

  constexpr bool operator==(const Color32&) const = default;
};

// A float channel as a byte: clamped to 0..1 and rounded; NaN reads as 0.
inline std::uint8_t toByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  // 0.5 gives 127.5, which rounds away from zero to 128. The checks above keep the product within
  // 0..255, so the cast cannot overflow.
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

inline Color32 toColor32(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

// Dividing by 255 maps 255 to exactly 1, and toColor32() returns the same bytes.
inline Color toColor(Color32 c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// A t outside 0..1 extrapolates, so channels may leave 0..1.
constexpr Color lerpUnclamped(Color x, Color y, float t) {
  return {lerpUnclamped(x.r, y.r, t), lerpUnclamped(x.g, y.g, t), lerpUnclamped(x.b, y.b, t),
          lerpUnclamped(x.a, y.a, t)};
}
constexpr Color lerp(Color x, Color y, float t) { return lerpUnclamped(x, y, clamp01(t)); }

}  // namespace engine

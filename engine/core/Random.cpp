/*
 * Expands a 64-bit seed into four words of state and derives numbers, points and rotations from
 * the one stream that next produces. Results repeat only when the same calls follow the same seed
 * in the same order. The sphere and circle methods redraw until a point fits, so they use a
 * varying number of draws.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {
namespace {

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// k must be 1 to 31; at 0 the right shift would be by 32, which is undefined.
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void Random::seed(uint64_t seed) {
  uint64_t a = splitmix64(seed), b = splitmix64(seed);
  s_[0] = uint32_t(a);
  s_[1] = uint32_t(a >> 32);
  s_[2] = uint32_t(b);
  s_[3] = uint32_t(b >> 32);
  // From an all-zero state next would return 0 forever.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::next() {
  const uint32_t result = s_[0] + s_[3];
  const uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

float Random::value() {
  // 24 bits over 2^24 - 1 steps reaches 1 exactly.
  return float(next() >> 8) * (1.0f / 16777215.0f);
}

float Random::range(float min, float max) {
  const float v = min + (max - min) * value();
  // Rounding can step a hair outside; keep the promise of both ends.
  const float lo = std::fmin(min, max), hi = std::fmax(min, max);
  return std::fmin(std::fmax(v, lo), hi);
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  const uint64_t span = uint64_t(int64_t(max) - int64_t(min));
  // Lemire's multiply-shift with rejection: unbiased for every span.
  uint64_t m = uint64_t(next()) * span;
  uint32_t low = uint32_t(m);
  // Only a low half below span can be biased, so larger ones skip the division. For span 6 the
  // threshold is 2^32 mod 6 = 4, and a low half of 0 to 3 is drawn again.
  if (low < span) {
    const uint32_t threshold = uint32_t(-uint32_t(span)) % uint32_t(span);
    while (low < threshold) {
      m = uint64_t(next()) * span;
      low = uint32_t(m);
    }
  }
  return int(int64_t(min) + int64_t(m >> 32));
}

Vec3 Random::insideUnitSphere() {
  for (;;) {
    Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
}

Vec3 Random::onUnitSphere() {
  for (;;) {
    Vec3 p = insideUnitSphere();
    const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // Close to the centre the direction is unreliable, and a zero length would divide by zero.
    if (len > 1e-4f) return Vec3{p.x / len, p.y / len, p.z / len};
  }
}

Vec2 Random::insideUnitCircle() {
  for (;;) {
    Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y <= 1.0f) return p;
  }
}

Quat Random::rotationUniform() { return uniformRotation(value(), value(), value()); }

}  // namespace engine

#pragma once

#include <cstdint>

#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace engine {

// Per-world random numbers: a small, fast generator (xoshiro128+ seeded through splitmix64) so a
// world seeded alike replays alike, and two worlds in one process never share a stream.
class Random {
 public:
  explicit Random(uint64_t seed = 0x9e3779b97f4a7c15ull) { this->seed(seed); }
  void seed(uint64_t seed);

  // Uniform in [0, 1], both ends included.
  float value();
  // Uniform in [min, max], both ends included; the ends may come in either order.
  float range(float min, float max);
  // Uniform in [min, max): the upper end is excluded; max <= min gives min.
  int range(int min, int max);

  Vec3 insideUnitSphere();
  Vec3 onUnitSphere();
  Vec2 insideUnitCircle();
  Quat rotationUniform();

 private:
  uint32_t next();
  uint32_t s_[4];
};

}  // namespace engine

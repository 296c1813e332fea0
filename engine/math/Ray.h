#pragma once
// A half-line: an origin and a unit direction.
#include "engine/math/Vec.h"

namespace engine {

struct Ray {
  Vec3 origin;
  Vec3 direction = Vec3::forward();

  Vec3 point(float distance) const { return origin + direction * distance; }
};

}  // namespace engine

#pragma once
// The shape a renderer draws. Meshes are made in code; the headless backend needs only the
// name and the extent.

#include <string>

#include "engine/math/Vec.h"

namespace engine {

struct Mesh {
  std::string name;
  Vec3 size = Vec3::one();  // extent of the local bounds
};

}  // namespace engine

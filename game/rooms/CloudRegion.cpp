/*
 * Returns a writable reference, so callers select a region by assigning through it.
 */
#include "game/rooms/CloudRegion.h"

#include "engine/core/World.h"

namespace game {

int& CloudRegion() {
  static engine::PerWorld<int> region;
  return *region;
}

}  // namespace game

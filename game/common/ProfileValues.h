#pragma once
// Reads of profile values that the game shows to other players. The store is outside input: a
// player can edit the file and another build may have written it, so a key may hold the other
// kind of value, or a value that no build writes.

#include <string>

#include "engine/core/Settings.h"
#include "game/common/ProfileKeys.h"

namespace game {

// The player level: 0 when missing, not an integer, or below 0 (no build stores one).
inline int storedLevel(const engine::Settings& profile) {
  const int level = profile.getInt(keys::kLevel, 0);
  return level < 0 ? 0 : level;
}

}  // namespace game

#pragma once
// Reads of profile values that the game shows to other players. The store is outside input: a
// player can edit the file and another build may have written it, so a key may hold the other
// kind of value, or a value that no build writes.

#include <optional>
#include <string>

#include "engine/core/Settings.h"
#include "game/common/ProfileKeys.h"

namespace game {

// The player level: 0 when missing, not an integer, or below 0 (no build stores one).
inline int storedLevel(const engine::Settings& profile) {
  const int level = profile.getInt(keys::kLevel, 0);
  return level < 0 ? 0 : level;
}

// The stored nickname, none when missing or not a string (an empty string is a nickname).
inline std::optional<std::string> storedNickname(const engine::Settings& profile) {
  // The store reads another kind of value as the fallback; two fallbacks that differ tell a
  // stored string from an integer.
  std::string name = profile.getString(keys::kNickname, "0");
  if (name != profile.getString(keys::kNickname, "1")) return std::nullopt;
  return name;
}

}  // namespace game

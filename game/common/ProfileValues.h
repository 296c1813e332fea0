#pragma once
// Reads of profile values that the game shows to other players. The store is outside input: a
// player can edit the file and another build may have written it, so a key may hold the other
// kind of value, or a value that no build writes.

#include <optional>
#include <string>
#include <string_view>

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

// Whether valid UTF-8 text holds a control character: C0, DEL or C1 (U+0080 to U+009F, which
// terminals and text views act on as they do on C0).
inline bool hasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7f) return true;
    if (b == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f) return true;
  }
  return false;
}

}  // namespace game

#pragma once
// Keys of the persisted profile that more than one part of the game reads or writes.

#include <string_view>

namespace game::keys {

inline constexpr std::string_view kNickname = "n";         // string, 3 to 16 characters
inline constexpr std::string_view kPlayerId = "id";        // string, 24 characters
inline constexpr std::string_view kLevel = "lvl";          // int, 1 on a new profile
inline constexpr std::string_view kExperience = "exp";     // int, within the current level
inline constexpr std::string_view kTokens = "token";       // int
inline constexpr std::string_view kShards = "shard";       // int
inline constexpr std::string_view kMatchPoints = "pp";     // int, points of the last match
inline constexpr std::string_view kSkin = "sk";            // int, 0 (own look) to kSkinCount
inline constexpr std::string_view kOwnedSkins = "sK";      // string, "|i" per purchase
inline constexpr std::string_view kNicknameField = "Nickname";  // string, the menu's input field
inline constexpr std::string_view kOldUsername = "Username";    // older save layout
inline constexpr std::string_view kOldUserId = "UserID";        // older save layout

// Skins that the shop sells and the match manager's skin table lists, 1 to 15.
inline constexpr int kSkinCount = 15;

}  // namespace game::keys

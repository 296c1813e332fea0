#pragma once
// Rules that the service and the client both apply to what the other side sends, written once.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/net/protocol/Protocol.h"

namespace engine::net::proto {

// The service's regions by token; a region index (the lobby's selection) indexes this table.
inline constexpr std::array<std::string_view, 7> kRegions = {"eu", "ru", "asia", "tr", "kr", "jp", "us"};

inline bool isRegion(std::string_view token) {
  return std::find(kRegions.begin(), kRegions.end(), token) != kRegions.end();
}

// Scene views carry fixed ids below kViewIdsPerPlayer and belong to no player.
inline bool isSceneViewId(std::int32_t id) { return id > 0 && id < kViewIdsPerPlayer; }

// Whether the view ids of an object that `sender` instantiates are its own to give: each in the
// sender's range but not the range's first id (which nobody owns), each once, and none that
// `inUse` reports taken. Otherwise the copy would take over a scene view or another's view.
template <class InUse>
bool instantiationIdsValid(std::span<const std::int32_t> ids, std::int32_t sender, InUse&& inUse) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::int32_t id = ids[i];
    if (ownerOfViewId(id) != sender || id % kViewIdsPerPlayer == 0 || inUse(id) ||
        std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(i), id) != ids.begin() + static_cast<std::ptrdiff_t>(i))
      return false;
  }
  return true;
}

}  // namespace engine::net::proto

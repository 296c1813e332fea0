#pragma once
// Links that the menu fetches from remote texts and opens in the system browser. A fetched text
// is outside input: only an absolute https address (http only on this machine's loopback) of at
// most 2,048 characters is opened, with the white space around it trimmed.

#include <optional>
#include <string>
#include <string_view>

namespace game {

inline constexpr std::size_t kMaxLinkLength = 2048;

// The link to open, or nothing when the text is not one that may be opened.
std::optional<std::string> openableLink(std::string_view text);

}  // namespace game

#pragma once
// The text rules of the in-room chat: which typed messages go out, and how a received line is
// made safe to show. Lengths count UTF-16 code units, as the text input field does.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// Longest message that a player may send.
inline constexpr std::size_t kMaxMessageLength = 70;
// Messages longer than this are remembered, and refused when sent twice in a row.
inline constexpr std::size_t kRepeatCheckLength = 6;
// A received line is cut after this many code units: a peer cannot grow another client's chat.
inline constexpr std::size_t kMaxLineLength = 128;

enum class SendCheck { Send, Blank, TooLong, Repeat };

// UTF-16 code units of UTF-8 text; a byte that is not valid UTF-8 counts as one unit.
std::size_t utf16Length(std::string_view text);

// Empty, or made only of white space (ASCII and the Unicode space characters).
bool isBlank(std::string_view text);

// Whether a typed message goes out, given the last long message sent (none at first).
SendCheck checkMessage(std::string_view text, const std::optional<std::string>& lastText);

// A line as received, made valid UTF-8 (each invalid byte becomes U+FFFD) and cut after
// `maxUnits` UTF-16 code units, never inside a character.
std::string cleanLine(std::string_view text, std::size_t maxUnits = kMaxLineLength);

}  // namespace game

/*
 * Measures, tests and cleans chat text by walking its UTF-8 one decoded character at a time. The
 * loops advance by the byte count that decodeUtf8 reports, so it must be at least 1 while text
 * remains. checkMessage judges typed text, and cleanLine bounds received text by the same unit
 * count.
 */
#include "game/rooms/ChatText.h"

#include <cstdint>

#include "game/common/Utf8.h"

namespace game {

namespace {

// Codes from 0x10000 up take a surrogate pair in UTF-16, so most emoji count 2 and a letter counts
// 1.
std::size_t unitsOf(char32_t code) { return code >= 0x10000 ? 2 : 1; }

bool isSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char d = decodeUtf8(text, i);
    units += unitsOf(d.code);
    i += d.bytes;
  }
  return units;
}

bool isBlank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char d = decodeUtf8(text, i);
    // An invalid byte counts as content, so text holding one is not blank.
    if (!d.valid || !isSpace(d.code)) return false;
    i += d.bytes;
  }
  return true;
}

SendCheck checkMessage(std::string_view text, const std::optional<std::string>& lastText) {
  if (isBlank(text)) return SendCheck::Blank;
  const std::size_t length = utf16Length(text);
  // 70 units still pass and 71 do not.
  if (length > kMaxMessageLength) return SendCheck::TooLong;
  if (length > kRepeatCheckLength && lastText && *lastText == text) return SendCheck::Repeat;
  return SendCheck::Send;
}

std::string cleanLine(std::string_view text, std::size_t maxUnits) {
  std::string out;
  // Bounded by the limit, so a huge received line does not reserve its full size.
  out.reserve(text.size() < maxUnits * 4 ? text.size() : maxUnits * 4);
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char d = decodeUtf8(text, i);
    // Tested before the character is added: with 127 of 128 units used, a two-unit character no
    // longer fits and the line ends before it.
    if (units + unitsOf(d.code) > maxUnits) break;
    units += unitsOf(d.code);
    if (d.valid)
      out.append(text.substr(i, d.bytes));
    else
      out.append("\xEF\xBF\xBD");
    i += d.bytes;
  }
  return out;
}

}  // namespace game

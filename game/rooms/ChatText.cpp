#include "game/rooms/ChatText.h"

#include <cstdint>

namespace game {

namespace {

// One character of UTF-8 text: its code point and its length in bytes; an invalid or cut
// sequence reads as one byte of code point U+FFFD.
struct Decoded {
  char32_t code;
  std::size_t bytes;
  bool valid;
};

Decoded decode(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const Decoded bad{0xFFFD, 1, false};
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t n;
  char32_t code;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, code = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, code = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, code = b0 & 0x07, min = 0x10000;
  } else {
    return bad;
  }
  if (i + n > s.size()) return bad;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return bad;
    code = (code << 6) | (b & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return bad;
  return {code, n, true};
}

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
    const Decoded d = decode(text, i);
    units += unitsOf(d.code);
    i += d.bytes;
  }
  return units;
}

bool isBlank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (!d.valid || !isSpace(d.code)) return false;
    i += d.bytes;
  }
  return true;
}

SendCheck checkMessage(std::string_view text, const std::optional<std::string>& lastText) {
  if (isBlank(text)) return SendCheck::Blank;
  const std::size_t length = utf16Length(text);
  if (length > kMaxMessageLength) return SendCheck::TooLong;
  if (length > kRepeatCheckLength && lastText && *lastText == text) return SendCheck::Repeat;
  return SendCheck::Send;
}

std::string cleanLine(std::string_view text, std::size_t maxUnits) {
  std::string out;
  out.reserve(text.size() < maxUnits * 4 ? text.size() : maxUnits * 4);
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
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

#pragma once
// Reading UTF-8 text one character at a time. Text that the game shows or tests may come from
// outside (a profile, a peer), so a broken sequence reads as one byte of U+FFFD.

#include <cstddef>
#include <string_view>

namespace game {

// One character of UTF-8 text: its code point and its length in bytes.
struct Utf8Char {
  char32_t code;
  std::size_t bytes;
  bool valid;
};

// The character that starts at byte `i` (< text.size()); an invalid, overlong, surrogate or cut
// sequence reads as one byte of code point U+FFFD.
inline Utf8Char decodeUtf8(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const Utf8Char bad{0xFFFD, 1, false};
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

}  // namespace game

/*
 * Turns text into positioned quads over a baked font texture. load reads a font file, bakes a
 * fixed run of characters at one size and keeps their coverage, boxes and metrics; layout then
 * scales these to the wanted size, decoding the text with nextCodePoint and fetching each
 * character through glyph. A load has to succeed first, as glyph indexes the table without a
 * check.
 */
#include "engine/media/window/FontAtlas.h"

#include <stb/stb_truetype.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {

namespace {
// Code points 32 to 255 are baked; the glyph of a code point sits at its value minus kFirst.
constexpr int kFirst = 32;
constexpr int kCount = 224;
}  // namespace

std::uint32_t nextCodePoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
  if (extra == 0) {
    ++i;
    return c;
  }
  // A bad lead byte or a cut-off sequence gives '?' and uses up one byte, so a decoding loop
  // always moves on and tries again at the next byte. `i` must be below the size on entry.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return '?';
  }
  std::uint32_t cp = extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80) {
      ++i;
      return '?';
    }
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233.
    cp = (cp << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3Fu);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

std::string FontAtlas::defaultFontPath() {
  for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
                        "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

bool FontAtlas::load(const std::string& path) {
  // Cleared first, so a failed load leaves no glyphs of the previous font behind.
  coverage_.clear();
  glyphs_.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) return false;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight);
  std::vector<stbtt_bakedchar> baked(kCount);
  if (stbtt_BakeFontBitmap(data.data(), 0, static_cast<float>(kBakeSize), pixels.data(), kAtlasWidth, kAtlasHeight,
                           kFirst, kCount, baked.data()) == 0)
    return false;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(kBakeSize));
  ascent_ = static_cast<float>(ascent) * scale;
  // Font descents are normally negative, being below the baseline, so subtracting one adds to the
  // height.
  lineHeight_ = static_cast<float>(ascent - descent + gap) * scale;
  for (const stbtt_bakedchar& b : baked)
    glyphs_.push_back({static_cast<float>(b.x0), static_cast<float>(b.y0), static_cast<float>(b.x1),
                       static_cast<float>(b.y1), b.xoff, b.yoff, b.xadvance});
  coverage_ = std::move(pixels);
  return true;
}

const FontAtlas::Glyph& FontAtlas::glyph(std::uint32_t cp) const {
  if (cp < kFirst || cp >= kFirst + kCount) cp = '?';
  return glyphs_[cp - kFirst];
}

float FontAtlas::advance(std::string_view word, float scale) const {
  float w = 0;
  for (std::size_t i = 0; i < word.size();) w += glyph(nextCodePoint(word, i)).advance * scale;
  return w;
}

float FontAtlas::layout(std::string_view text, float size, float maxWidth, std::vector<Quad>& quads,
                        std::vector<float>& lineWidths) const {
  quads.clear();
  lineWidths.clear();
  // Written as a negation so that a NaN size is turned away too.
  if (!loaded() || !(size > 0)) return 0;
  const float scale = size / kBakeSize;
  const float lineStep = lineHeight_ * scale;
  float x = 0;
  int line = 0;
  lineWidths.push_back(0);
  auto newLine = [&] {
    ++line;
    x = 0;
    lineWidths.push_back(0);
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      ++i;
      newLine();
      continue;
    }
    // A word (up to the next space or break) moves to a new line when it would cross the edge.
    if (maxWidth > 0 && text[i] != ' ' && x > 0) {
      std::size_t end = i;
      while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
      // At x 70 with a limit of 100, a word 40 wide would end at 110, so it starts the next line.
      if (x + advance(text.substr(i, end - i), scale) > maxWidth) newLine();
    }
    const std::uint32_t cp = nextCodePoint(text, i);
    if (cp == ' ' && x == 0 && line > 0 && maxWidth > 0) continue;  // no space at a wrapped line's start
    const Glyph& g = glyph(cp);
    // A glyph with an empty box gets no quad but still advances the line.
    if (g.x1 > g.x0) {
      const float baseline = -static_cast<float>(line) * lineStep - ascent_ * scale;
      // Here y grows upwards, while stb's offsets and the atlas rows grow downwards; hence the
      // subtractions, and g.y1 for the lower edge. With scale 1, baseline -20, yoff -10 and height
      // 12, the quad spans -22 to -10.
      quads.push_back({x + g.xoff * scale, baseline - (g.yoff + (g.y1 - g.y0)) * scale, x + (g.xoff + (g.x1 - g.x0)) * scale,
                       baseline - g.yoff * scale, g.x0 / kAtlasWidth, g.y1 / kAtlasHeight, g.x1 / kAtlasWidth,
                       g.y0 / kAtlasHeight, line});
    }
    x += g.advance * scale;
    lineWidths.back() = x;
  }
  // Empty text still counts as one line, and a trailing break adds another.
  return static_cast<float>(line + 1) * lineStep;
}

}  // namespace engine

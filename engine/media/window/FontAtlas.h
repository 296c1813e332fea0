#pragma once
// A TrueType font rasterised once into an atlas of coverage values, and text laid out with it
// into glyph quads. Latin-1 is baked; other characters show as '?'.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FontAtlas {
 public:
  static constexpr int kBakeSize = 32;  // pixel height the glyphs are rasterised at
  static constexpr int kAtlasWidth = 1024;
  static constexpr int kAtlasHeight = 512;

  // The system's sans-serif font; the first of a few known places that has one.
  static std::string defaultFontPath();

  // False (and the atlas empty) when the file does not read as a font.
  bool load(const std::string& path);
  bool loaded() const { return !coverage_.empty(); }
  const std::vector<std::uint8_t>& coverage() const { return coverage_; }

  struct Quad {
    float x0, y0, x1, y1;  // pixels, y up, from the top-left of the block's first line
    float u0, v0, u1, v1;
    int line;
  };
  // Lays out UTF-8 text at `size` pixels, wrapping words at `maxWidth` (0: no wrapping).
  // Fills `quads` and `lineWidths` (cleared first); returns the block's height.
  float layout(std::string_view text, float size, float maxWidth, std::vector<Quad>& quads,
               std::vector<float>& lineWidths) const;
  float lineHeight(float size) const { return lineHeight_ * size / kBakeSize; }

 private:
  struct Glyph {
    float x0, y0, x1, y1, xoff, yoff, advance;
  };
  const Glyph& glyph(std::uint32_t codePoint) const;
  float advance(std::string_view word, float scale) const;

  std::vector<std::uint8_t> coverage_;
  std::vector<Glyph> glyphs_;  // code points 32..255
  float ascent_ = 0, lineHeight_ = 0;
};

// The next code point of UTF-8 text from `i` (advanced past it); broken bytes read as '?'.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& i);

}  // namespace engine

/*
 * Stores the pixels row by row in one array and lets the readable flag gate reads, while writes
 * ignore it. Single and blended reads go through texel(), which clamps to the edge, whereas
 * setPixel() drops coordinates outside. Each accepted write raises the version.
 */
#include "engine/media/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
int atLeastOne(int n) { return n < 1 ? 1 : n; }
}  // namespace

// The array is sized from the members already raised to at least 1, so they must stay declared
// before it.
Texture::Texture(int width, int height, Color fill, bool readable)
    : width_(atLeastOne(width)),
      height_(atLeastOne(height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill),
      readable_(readable) {}

// A list of the wrong length is refused by setPixels() and leaves the texture clear, with the
// version at 0 instead of 1.
Texture::Texture(int width, int height, std::vector<Color> pixels, bool readable)
    : Texture(width, height, Color::clear(), readable) {
  setPixels(pixels);
}

std::string Texture::notReadableMessage() const {
  std::string label = name_.empty() ? std::string("(unnamed)") : "'" + name_ + "'";
  return "Texture " + label + " is not readable: its pixels cannot be read back by code.";
}

Color Texture::texel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

PixelRead<std::vector<Color>> Texture::getPixels() const {
  if (!readable_) return PixelRead<std::vector<Color>>::failure(notReadableMessage());
  return PixelRead<std::vector<Color>>::success(pixels_);
}

PixelRead<Color> Texture::getPixel(int x, int y) const {
  if (!readable_) return PixelRead<Color>::failure(notReadableMessage());
  return PixelRead<Color>::success(texel(x, y));
}

PixelRead<Color> Texture::getPixelBilinear(float u, float v) const {
  if (!readable_) return PixelRead<Color>::failure(notReadableMessage());
  // Texel i covers [i, i + 1) of the scaled coordinate, so its centre sits at i + 0.5.
  auto split = [](float t, int size, int& i0, float& f) {
    // With size 4, t = 0.5 gives s = 1.5, so texels 1 and 2 blend half and half. A non-finite t
    // reads as 0.
    float s = std::isfinite(t) ? t * static_cast<float>(size) - 0.5f : -0.5f;
    // Clamping first keeps the conversion to int in range. One step past either edge is enough,
    // since texel() then returns the edge texel for both neighbours.
    s = std::clamp(s, -1.0f, static_cast<float>(size));
    float fl = std::floor(s);
    i0 = static_cast<int>(fl);
    f = s - fl;
  };
  int x0, y0;
  float fx, fy;
  split(u, width_, x0, fx);
  split(v, height_, y0, fy);
  Color bottom = lerpUnclamped(texel(x0, y0), texel(x0 + 1, y0), fx);
  Color top = lerpUnclamped(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), fx);
  return PixelRead<Color>::success(lerpUnclamped(bottom, top, fy));
}

void Texture::setPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
  ++version_;
}

bool Texture::setPixels(std::span<const Color> pixels) {
  if (pixels.size() != pixels_.size()) return false;
  std::copy(pixels.begin(), pixels.end(), pixels_.begin());
  ++version_;
  return true;
}

}  // namespace engine

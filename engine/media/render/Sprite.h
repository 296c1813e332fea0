#pragma once
// A rectangle of a texture, in pixels, that UI images show.

#include <memory>
#include <utility>

#include "engine/media/render/Texture.h"

namespace engine {

struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const PixelRect&) const = default;
};

class Sprite {
 public:
  // The whole texture.
  explicit Sprite(std::shared_ptr<Texture> texture);
  // A region of it; a sprite packed into a larger texture names its place there.
  Sprite(std::shared_ptr<Texture> texture, PixelRect rect) : texture_(std::move(texture)), rect_(rect) {}

  const std::shared_ptr<Texture>& texture() const { return texture_; }
  PixelRect rect() const { return rect_; }

 private:
  std::shared_ptr<Texture> texture_;
  PixelRect rect_;
};

}  // namespace engine

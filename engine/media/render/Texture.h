#pragma once
// A 2D texture made in code: a size, its pixels and whether code may read them back.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

// The outcome of a pixel read: the value, or the reason the read was refused.
template <class T>
class PixelRead {
 public:
  static PixelRead success(T value) { return PixelRead(std::move(value), {}); }
  static PixelRead failure(std::string error) { return PixelRead(std::nullopt, std::move(error)); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const { return *value_; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_; }

 private:
  PixelRead(std::optional<T> value, std::string error) : value_(std::move(value)), error_(std::move(error)) {}
  std::optional<T> value_;
  std::string error_;
};

class Texture {
 public:
  // Pixel (0, 0) is the bottom-left corner; rows run upwards. A size below 1 reads as 1.
  Texture(int width, int height, Color fill = Color::white(), bool readable = true);
  Texture(int width, int height, std::vector<Color> pixels, bool readable = true);

  int width() const { return width_; }
  int height() const { return height_; }
  bool readable() const { return readable_; }
  void setReadable(bool readable) { readable_ = readable; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // Reads fail with a message when the texture is not readable.
  PixelRead<std::vector<Color>> getPixels() const;
  // Coordinates outside the texture are clamped to its edge.
  PixelRead<Color> getPixel(int x, int y) const;
  // Normalised coordinates (0..1 across the texture), blended between the four nearest texel
  // centres; beyond the edges the edge texels are held.
  PixelRead<Color> getPixelBilinear(float u, float v) const;

  // Writes are the code that builds the texture, so they work whether or not it is readable.
  // Out-of-range pixels are ignored; a span of the wrong length is refused (false).
  void setPixel(int x, int y, Color c);
  bool setPixels(std::span<const Color> pixels);

  // Counts the writes, so that a drawing backend knows when to upload the pixels again.
  std::uint64_t version() const { return version_; }

  // The pixels for a drawing backend, readable or not (rows from the bottom up).
  std::span<const Color> pixelData() const { return pixels_; }

  // The message of a refused read, for this texture.
  std::string notReadableMessage() const;

 private:
  Color texel(int x, int y) const;

  int width_;
  int height_;
  std::vector<Color> pixels_;
  bool readable_;
  std::string name_;
  std::uint64_t version_ = 0;
};

}  // namespace engine

#pragma once
// A colour that varies over 0..1: colour keys give red, green and blue, alpha keys the alpha.
#include <vector>

#include "engine/math/Color.h"

namespace engine {

class Gradient {
 public:
  struct ColorKey {
    Color color;
    float time = 0;
  };
  struct AlphaKey {
    float alpha = 1;
    float time = 0;
  };

  Gradient() = default;
  Gradient(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys = {});

  // Keys may come in any order; times are clamped to 0..1 and keys with a NaN time are dropped.
  void setKeys(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys);
  const std::vector<ColorKey>& colorKeys() const { return colorKeys_; }
  const std::vector<AlphaKey>& alphaKeys() const { return alphaKeys_; }

  // Linear blend between neighbouring keys, the end keys held beyond them; t is clamped to
  // 0..1 (NaN reads as 0). Without colour keys the colour is white, without alpha keys alpha 1.
  Color evaluate(float t) const;

 private:
  std::vector<ColorKey> colorKeys_;
  std::vector<AlphaKey> alphaKeys_;
};

}  // namespace engine

/*
 * Evaluates colour and alpha as two separate key tracks over 0..1. setKeys() cleans and sorts both
 * through prepare(), and evaluate() relies on that order when sample() searches them.
 */
#include "engine/math/Gradient.h"

#include "engine/math/Keys.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

template <class Key>
void prepare(std::vector<Key>& keys) {
  // NaN must go before the sort, whose comparison it would break. Infinite times stay and are
  // clamped to an end.
  std::erase_if(keys, [](const Key& k) { return std::isnan(k.time); });
  for (Key& k : keys) k.time = clamp01(k.time);
  keys::sortByTime(keys);
}

// Piecewise linear value of sorted keys at t, given how to read a key's value and blend two.
template <class Key, class Value, class Get, class Blend>
Value sample(const std::vector<Key>& keys, float t, Value none, Get get, Blend blend) {
  if (keys.empty()) return none;
  if (t <= keys.front().time) return get(keys.front());
  if (t >= keys.back().time) return get(keys.back());
  const std::size_t i = keys::firstAfter(keys, t);
  const Key& lo = keys[i - 1];
  const Key& hi = keys[i];
  // lo.time <= t < hi.time holds here, so the divisor is never zero, even with duplicate times.
  // Keys at 0.2 and 0.6 with t = 0.3 blend by 0.25.
  return blend(get(lo), get(hi), (t - lo.time) / (hi.time - lo.time));
}

}  // namespace

Gradient::Gradient(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys) {
  setKeys(std::move(colorKeys), std::move(alphaKeys));
}

void Gradient::setKeys(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys) {
  prepare(colorKeys);
  prepare(alphaKeys);
  colorKeys_ = std::move(colorKeys);
  alphaKeys_ = std::move(alphaKeys);
}

Color Gradient::evaluate(float t) const {
  t = std::isnan(t) ? 0.0f : clamp01(t);
  Color c = sample(
      colorKeys_, t, Color::white(), [](const ColorKey& k) { return k.color; },
      [](Color a, Color b, float u) { return lerp(a, b, u); });
  // Replaces the alpha blended from the colour keys, which therefore has no effect.
  c.a = sample(
      alphaKeys_, t, 1.0f, [](const AlphaKey& k) { return k.alpha; },
      [](float a, float b, float u) { return lerp(a, b, u); });
  return c;
}

}  // namespace engine

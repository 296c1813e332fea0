#pragma once
// A float keyed over a float: cubic Hermite segments between keys, end values held beyond.
#include <cstddef>
#include <vector>

namespace engine {

struct CurveKey {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

class Curve {
 public:
  Curve() = default;
  // Keys may come in any order; keys with a non-finite time are dropped.
  Curve(std::vector<CurveKey> keys);

  // A curve through the keys whose tangents are the slopes of the straight lines between them.
  static Curve linear(std::vector<CurveKey> keys);

  // Inserts after any keys of the same time; returns the new key's index, or -1 when its time
  // is not finite.
  int addKey(CurveKey key);
  const std::vector<CurveKey>& keys() const { return keys_; }

  // Between neighbouring keys: Hermite with the left key's outTangent and the right key's
  // inTangent (slopes per unit of time). No keys give 0; a non-finite t gives the first value.
  float evaluate(float t) const;

 private:
  std::vector<CurveKey> keys_;
};

}  // namespace engine

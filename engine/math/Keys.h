#pragma once
// Shared handling of time-keyed data (curves, gradients): keys are structs with a float time.
#include <algorithm>
#include <vector>

namespace engine::keys {

// Sorts by time, keeping the given order of keys with equal times. Times must not be NaN.
template <class Key>
void sortByTime(std::vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Index of the first key later than t, in sorted keys.
template <class Key>
std::size_t firstAfter(const std::vector<Key>& keys, float t) {
  const auto it = std::upper_bound(keys.begin(), keys.end(), t,
                                   [](float v, const Key& k) { return v < k.time; });
  return static_cast<std::size_t>(it - keys.begin());
}

}  // namespace engine::keys

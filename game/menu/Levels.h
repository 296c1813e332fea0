#pragma once
// The arithmetic of levels and currencies. The profile stores 32-bit integers that a player can
// edit, so sums and requirements are made in 64 bits and saturate at the stored range: a huge
// or tampered value never wraps, and the level rule never runs for long.

#include <cstdint>
#include <limits>

namespace game {

inline constexpr std::int64_t kStoredMax = std::numeric_limits<int>::max();
inline constexpr std::int64_t kStoredMin = std::numeric_limits<int>::min();

inline int saturated(std::int64_t value) {
  return static_cast<int>(value > kStoredMax ? kStoredMax : value < kStoredMin ? kStoredMin : value);
}

// Experience that level L needs to rise to L + 1.
inline constexpr std::int64_t levelNeed(std::int64_t level) { return 100 * level + 1000; }

struct LevelOutcome {
  int level = 0;
  int experience = 0;
  bool rose = false;
};

// Raises the level one step at a time while the experience covers the need. The level starts at
// 0 or more (the need is then at least 1000), so even the largest experience rises only some
// thousands of levels.
inline LevelOutcome riseLevels(int level, int experience) {
  std::int64_t l = level < 0 ? 0 : level;
  std::int64_t e = experience;
  LevelOutcome out;
  while (e >= levelNeed(l) && l < kStoredMax) {
    e -= levelNeed(l);
    ++l;
    out.rose = true;
  }
  out.level = saturated(l);
  out.experience = saturated(e);
  return out;
}

}  // namespace game

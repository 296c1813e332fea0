#pragma once
// The clock of one world.

#include <cstdint>

namespace engine {

struct Time {
  double time = 0;              // game time: scaled, advanced once a frame
  double unscaledTime = 0;
  float deltaTime = 0;          // scaled time of this frame (the fixed step inside fixed steps)
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  float maximumDeltaTime = 0.3333f;  // at most this much game time, and of fixed steps, per frame
  double fixedTime = 0;
  std::uint64_t frameCount = 0;
  std::uint64_t fixedStepCount = 0;
  bool inFixedStep = false;
};

// The time of the current world.
const Time& time();
inline float deltaTime() { return time().deltaTime; }
inline double gameTime() { return time().time; }

}  // namespace engine

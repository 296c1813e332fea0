/*
 * Ramps Offset up and back down in two loops that suspend at each fixed step.
 */
#include "game/match/LandingDipper.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

namespace game {

engine::Routine LandingDipper::Cycle() {
  float elapsed = engine::deltaTime();
  float t = 0;
  while (t < Duration) {
    Offset = Amount * engine::clamp01(t / Duration);
    t += elapsed;
    co_await engine::wait::fixedStep();
    elapsed = engine::time().fixedDeltaTime;
  }
  t = 0;
  while (t < Duration) {
    Offset = Amount * (1 - engine::clamp01(t / Duration));
    t += elapsed;
    co_await engine::wait::fixedStep();
    elapsed = engine::time().fixedDeltaTime;
  }
  // The last pass ran with t still below Duration, so a small remainder is left to clear.
  Offset = 0;
}

}  // namespace game

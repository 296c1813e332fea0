#pragma once
// A down-and-up camera offset after a landing: the offset grows to `Amount` over `Duration`
// seconds and shrinks back over another `Duration`, stepping at the fixed physics rate.

#include "engine/core/Routine.h"

namespace game {

class LandingDipper {
 public:
  float Duration = 0;  // seconds; 0 makes the dip do nothing
  float Amount = 0;    // height
  float Offset = 0;    // current offset, subtracted from the camera's height

  // One dip, as a routine of the component that starts it. Its first pass counts the frame
  // time, every later one a fixed step. Cycles that overlap share `Offset`.
  engine::Routine Cycle();
};

}  // namespace game

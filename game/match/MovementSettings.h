#pragma once
// The speed settings of the movement controller: the slope factor curve, the run animator and
// the goal speed that the walk impulses push towards.

#include "engine/core/Ref.h"
#include "engine/math/Curve.h"
#include "engine/media/anim/Animator.h"

namespace game {

class MovementSettings {
 public:
  MovementSettings();

  // Speed factor over the ground slope in degrees: 1 up to flat ground, easing to 0 at 90.
  engine::Curve SlopeCurve;
  engine::Ref<engine::Animator> RunAnimator;  // playback speed 2 while running, else 1
  float GoalSpeed = 8;                        // replaced on the first move input

  // Picks the goal speed for the move axes: 3.5 forwards, 2.5 otherwise, doubled while running
  // (Left Shift held without Left Control, read from the current world's input). No move
  // input keeps the last goal speed and run animator speed.
  void SetGoalSpeed(float x, float y);
};

}  // namespace game

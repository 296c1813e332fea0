#pragma once
// Turns distance walked into a looping camera offset along a curve: one cycle for the side
// offset and one for the height, each advanced by distance / interval.

#include "engine/math/Curve.h"
#include "engine/math/Vec.h"

namespace game {

class StrideBobber {
 public:
  StrideBobber();

  float HorizontalRange = 0.33f;  // side offset at curve value 1
  float VerticalRange = 0.33f;    // height offset at curve value 1
  engine::Curve BobCurve;         // one full wave per 2 units of curve time
  float VerticalToHorizontalRatio = 1;
  float HorizontalCycle = 0;
  float VerticalCycle = 0;
  float Interval = 0;  // distance that advances the curve by one unit of its time
  engine::Vec3 Origin{};
  float Period = 0;  // the time of the curve's last key

  void Setup(engine::Vec3 origin, float interval);
  // Whether the interval lets the bob advance: a non-positive one (or NaN) means no stride bob.
  bool Usable() const { return Interval > 0; }
  // The camera's local position for the current cycles (z is 0 while bobbing), then advances
  // the cycles by speed x dt. Without a usable interval: the origin, and the cycles stay.
  engine::Vec3 Offset(float speed, float dt);
};

}  // namespace game

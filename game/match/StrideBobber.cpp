#include "game/match/StrideBobber.h"

#include <cmath>

namespace game {

StrideBobber::StrideBobber() : BobCurve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}, {1.5f, -1, 0, 0}, {2, 0, 0, 0}}) {}

void StrideBobber::Setup(engine::Vec3 origin, float interval) {
  Origin = origin;
  Interval = interval;
  Period = BobCurve.keys().empty() ? 0 : BobCurve.keys().back().time;
}

engine::Vec3 StrideBobber::Offset(float speed, float dt) {
  if (!Usable()) return {Origin.x, Origin.y, 0};
  const engine::Vec3 result{Origin.x + BobCurve.evaluate(HorizontalCycle) * HorizontalRange,
                            Origin.y + BobCurve.evaluate(VerticalCycle) * VerticalRange, 0};
  float advance = speed * dt / Interval;
  // A cycle that is not finite never comes back into the curve: such a step does not advance.
  if (!std::isfinite(advance)) advance = 0;
  HorizontalCycle += advance;
  VerticalCycle += advance * VerticalToHorizontalRatio;
  if (HorizontalCycle > Period) HorizontalCycle -= Period;
  if (VerticalCycle > Period) VerticalCycle -= Period;
  return result;
}

}  // namespace game

/*
 * Chooses the goal speed from the move axes and the held keys.
 */
#include "game/match/MovementSettings.h"

#include "engine/media/input/Input.h"

namespace game {

using engine::KeyCode;

MovementSettings::MovementSettings() : SlopeCurve({{-90, 1, 0, 0}, {0, 1, 0, 0}, {90, 0, 0, 0}}) {}

void MovementSettings::SetGoalSpeed(float x, float y) {
  if (x * x + y * y < 9.9999994e-11f) return;
  const engine::Input& input = engine::Input::current();
  // Moving diagonally forwards counts as forwards, so running gives 7 there and 5 sideways or
  // backwards.
  GoalSpeed = y > 0 ? 3.5f : 2.5f;
  const bool running = input.getKey(KeyCode::LeftShift) && !input.getKey(KeyCode::LeftControl);
  if (running) GoalSpeed *= 2;
  if (RunAnimator) RunAnimator->speed = running ? 2.0f : 1.0f;
}

}  // namespace game

#pragma once
// Turns the first-person view from the look axes and carries the recoil kick of a shot. The
// body only yaws and the head pivot only pitches; both ease each frame towards target
// rotations, so the look is smoothed and a kick shows as a quick, eased jerk.

#include "engine/math/Quat.h"

namespace engine {
class Transform;
}

namespace game {

class MouseLook {
 public:
  static constexpr float kPitchLimit = 85;  // degrees above and below level
  static constexpr float kSmoothing = 18;   // share of the way to the targets per second

  MouseLook() = default;

  float Sensitivity = 4;  // degrees per unit of look axis, both axes
  bool LockCursor = true;
  engine::Quat BodyTargetRotation = engine::Quat::identity();
  engine::Quat HeadTargetRotation = engine::Quat::identity();

  void InitTargets(const engine::Transform& body, const engine::Transform& head);
  // Reads "Mouse X" and "Mouse Y" of the body's world and eases both transforms.
  void UpdateLook(engine::Transform& body, engine::Transform& head);
  // Kicks the view up by `kick` degrees and sideways by up to half of it (random numbers of the
  // current world). The next UpdateLook clamps the pitch.
  void Shoot(float kick);
  // Keeps the pitch of a head rotation within the limit. The result has w = 1 (unnormalised).
  static engine::Quat ClampPitch(engine::Quat q);

  // Locks (true) or frees and shows (false) the current world's cursor. The look itself never
  // touches the cursor.
  void SetCursorLock(bool locked);
  void RandomKick(float k);
};

}  // namespace game

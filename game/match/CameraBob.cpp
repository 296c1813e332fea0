/*
 * Computes the camera's local position anew each frame from the stride offset and the landing dip,
 * around the rest position taken at start.
 */
#include "game/match/CameraBob.h"

#include "engine/core/World.h"
#include "game/match/PlayerMovementController.h"

namespace game {

void CameraBob::onStart() {
  if (!BobCamera) return;
  const engine::Vec3 origin = BobCamera->transform().localPosition();
  StrideBob.Setup(origin, StrideInterval);
  RestPosition = origin;
}

void CameraBob::onUpdate() {
  if (!BobCamera || !MovementController) return;
  const PlayerMovementController& controller = *MovementController;
  engine::Transform& camera = BobCamera->transform();
  const float speed = engine::length(controller.GetVelocity());
  const bool grounded = controller.IsGrounded;
  engine::Vec3 position;
  if (speed > 0 && grounded && StrideBob.Usable()) {
    const float factor = controller.IsRunning ? RunStrideFactor : 1.0f;
    position = StrideBob.Offset(speed * factor, world().time().deltaTime);
    position.y -= LandingDip.Offset;
  } else {
    // Standing still or in the air, x and z stay where the last stride left them, while the height
    // returns to rest.
    position = camera.localPosition();
    position.y = RestPosition.y - LandingDip.Offset;
  }
  camera.setLocalPosition(position);
  if (!WasGrounded && grounded) startRoutine("LandingDip", LandingDip.Cycle());
  // Updated after the test above, which needs the previous frame's value to see a landing.
  WasGrounded = grounded;
}

}  // namespace game

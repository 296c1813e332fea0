#pragma once
// Bobs the first-person camera up and down and from side to side while the local player walks
// on the ground, and dips it once after each landing.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vec.h"
#include "engine/media/render/Camera.h"
#include "game/match/LandingDipper.h"
#include "game/match/StrideBobber.h"

namespace game {

class PlayerMovementController;

class CameraBob : public engine::Component {
 public:
  engine::Ref<engine::Camera> BobCamera;
  StrideBobber StrideBob;
  LandingDipper LandingDip;
  engine::Ref<PlayerMovementController> MovementController;
  float StrideInterval = 0;   // distance per unit of stride curve time; must be above 0 to bob
  float RunStrideFactor = 1;  // stride speed factor while the controller's IsRunning is set
  bool WasGrounded = false;
  engine::Vec3 RestPosition{};

  void onStart() override;
  void onUpdate() override;
};

}  // namespace game

#pragma once
// The local player's first-person weapon view: detached from its parent at creation and
// registered with the match manager, it follows a target transform (its rotation with a lag),
// takes the recoil kick of each shot, and creates the ammunition watch of each shot.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace game {

class Gun;

class WeaponController : public engine::Component {
 public:
  static constexpr float kFollowRate = 20;   // share of the turn per second
  static constexpr double kWatchSeconds = 0.2;

  engine::Ref<engine::Transform> Target;

  // The recoil of one shot: back along the parent space's z axis by force / 5.
  void Shoot(float force);
  // The ammunition watch of one shot, for the gun to start on itself before it counts the shot.
  engine::Routine AmmoWatchRoutine(Gun& gun);

  void onCreate() override;
  void onLateUpdate() override;
  void onDisable() override;
};

}  // namespace game

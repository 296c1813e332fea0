#pragma once
// The rocket that sits on a launcher. Shoot hides it and launches a free copy: a rigid body, a
// push along the copy's minus forward axis, a thrust each fixed step, the launch and impact
// events, and a fuse that raises the impact once more. It deals no damage and removes nothing:
// what an impact does is whatever the scene binds to its events.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneEvent.h"
#include "engine/media/render/Renderer.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
class MethodTable;
}

namespace game {

class Rocket : public engine::Component {
 public:
  static constexpr int kLaunchedLayer = 23;

  engine::Ref<engine::Renderer> Model;  // on the rocket's object or a child, so a copy has its own
  float LaunchSpeed = 0;
  float Thrust = 0;
  float Mass = 1;
  engine::SceneEvent<> OnImpact;  // every contact of a launched rocket, and the fuse
  engine::SceneEvent<> OnLaunch;
  bool Launched = false;
  engine::Ref<engine::Rigidbody> RocketBody;
  float FuseSeconds = 2;

  // Launches a copy of this rocket; bound in the scene to the launcher's shot.
  void Shoot();
  // Starts the flight of this object, the first time only.
  void Launch();
  void ShowModel();
  engine::Routine RocketFuseRoutine();

  void onFixedUpdate() override;
  void onContactBegin(const engine::Contact& contact) override;
  const engine::MethodTable* methods() const override;
};

}  // namespace game

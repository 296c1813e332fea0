#pragma once
// Scene wiring of the rocket launcher: LauncherTrigger, on the launcher's action animator, fires
// the loaded rocket from the shot animation's event "Fire"; RocketBlast, on the rocket, is what
// the rocket's impact is bound to: an explosion where it is, then the flying copy goes.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class MethodTable;
}

namespace game {

class Rocket;

class LauncherTrigger : public engine::Component {
 public:
  engine::Ref<Rocket> Loaded;

  void Fire();
  const engine::MethodTable* methods() const override;
};

class RocketBlast : public engine::Component {
 public:
  static constexpr float kExplosionSeconds = 1;

  engine::Ref<engine::GameObject> ExplosionTemplate;

  // The explosion effect at the rocket, removed when it is done.
  void Explode();
  // Removes the rocket's object.
  void Remove();
  const engine::MethodTable* methods() const override;
};

}  // namespace game

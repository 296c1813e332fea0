#pragma once
// Kicks a camera's field of view and shakes this transform for a while. The scene's shake is
// reached through the static Instance.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/math/Vec.h"
#include "engine/media/render/Camera.h"

namespace engine {
class MethodTable;
}

namespace game {

class CameraShake : public engine::Component {
 public:
  // The camera shake of the current world; set when one is created, never cleared.
  static CameraShake* Instance() { return instance_->get(); }

  engine::Ref<engine::Camera> ShakeCamera;

  void onCreate() override;

  void StartShake(float duration, float magnitude);
  engine::Routine ShakeCam(float duration, float magnitude);

  engine::Vec3 restPosition() const { return RestPosition; }
  const engine::MethodTable* methods() const override;

 private:
  engine::Vec3 RestPosition{};

  static inline engine::PerWorld<engine::Ref<CameraShake>> instance_;
};

}  // namespace game

/*
 * StartShake, also callable by name, replaces a running shake with a new ShakeCam routine. The
 * routine moves this transform around RestPosition with a shrinking offset and puts it back there
 * at the end.
 */
#include "game/match/CameraShake.h"

#include "engine/core/Methods.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace game {

namespace {
constexpr const char* kRoutine = "ShakeCam";
}

const engine::MethodTable* CameraShake::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("StartShake", &CameraShake::StartShake);
    return t;
  }();
  return &table;
}

void CameraShake::onCreate() { *instance_ = this; }

void CameraShake::StartShake(float duration, float magnitude) {
  // A shake that interrupts another returns to where the first one started: taking the
  // position now would keep the stopped shake's offset, and the camera would drift.
  const bool interrupting = runningRoutines(kRoutine) > 0;
  stopRoutines(kRoutine);
  if (!interrupting) RestPosition = transform().localPosition();
  startRoutine(kRoutine, ShakeCam(duration, magnitude));
}

engine::Routine CameraShake::ShakeCam(float duration, float magnitude) {
  engine::Camera* camera = ShakeCamera.get();
  if (!camera || !(camera->fieldOfView() > 80)) co_return;
  const float Duration = duration;
  const float Magnitude = magnitude;
  float Elapsed = 0;
  // A duration of 0 or below skips the loop, so the division by Duration never sees zero.
  while (Elapsed < Duration) {
    const float t = Elapsed / Duration;
    // Fetched again after each wait, since the camera may be gone by then.
    if ((camera = ShakeCamera.get())) {
      // Runs from 87 towards 84 but is held at 85, which it reaches two thirds of the way through.
      camera->setFieldOfView(87 - 3 * t);
      if (camera->fieldOfView() < 85) camera->setFieldOfView(85);
    }
    engine::Random& random = world().random();
    const float cx = static_cast<float>(random.range(-1, 1));
    const float cy = static_cast<float>(random.range(-1, 1));
    // The offset fades linearly: a magnitude of 0.2 allows 0.1 at half time.
    transform().setLocalPosition({(1 - t) * Magnitude * cx, (1 - t) * Magnitude * cy, RestPosition.z});
    Elapsed += world().time().deltaTime;
    co_await engine::wait::nextFrame();
  }
  transform().setLocalPosition(RestPosition);
}

}  // namespace game

#include "game/match/NameCanvas.h"

#include "engine/core/World.h"
#include "engine/media/render/Camera.h"

namespace game {

void NameCanvas::onLateUpdate() {
  engine::Camera* camera = engine::Camera::main(world());
  if (!camera) return;
  const engine::Vec3 p = transform().position();
  const engine::Vec3 c = camera->transform().position();
  // A camera at the tag's own place gives no direction to face: the tag stays as it is.
  if (!(engine::distance(p, c) > 1e-5f)) return;
  // Looking away from the camera turns the text's face towards it.
  transform().lookAt(p + (p - c), engine::Vec3::up());
}

}  // namespace game

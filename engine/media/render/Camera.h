#pragma once
// A perspective camera. The main camera is the first enabled camera, on an active object
// tagged "MainCamera".

#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Ray.h"
#include "engine/math/Vec.h"

namespace engine {

// The size of the window (or of the headless target) in pixels; the origin is the bottom-left.
struct Screen {
  int width = 1280;
  int height = 720;
};
Screen& screen(World& world);

class Camera : public Component {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  // The vertical field of view in degrees, kept within 0.01..179; NaN is ignored.
  float fieldOfView() const { return fieldOfView_; }
  void setFieldOfView(float degrees);
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  // Cameras draw in ascending depth; a larger depth draws on top.
  float depth = 0;

  float aspect() const;

  // The ray from the near plane through a screen point (pixels). A screen point outside the
  // window still gives a ray, as the pointer may leave the window while held.
  Ray screenPointToRay(Vec2 screenPoint) const;
  // Where a world point lands on the screen (pixels), with z the distance in front of the
  // camera; a point behind the camera has a negative z.
  Vec3 worldToScreenPoint(Vec3 world) const;

  static Camera* main(World& world);
  // Enabled cameras on active objects, in the order they were enabled.
  static std::vector<Camera*> all(World& world);
  static void all(World& world, std::vector<Camera*>& out);

  void onEnable() override;
  void onDisable() override;

 private:
  float fieldOfView_ = 60.0f;
};

}  // namespace engine

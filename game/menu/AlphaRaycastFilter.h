#pragma once
// Makes an image take pointer hits only where its sprite is visibly opaque, so that a shaped
// button on a transparent background reacts to its shape and not to its rectangle.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/media/ui/Graphic.h"

namespace game {

class AlphaRaycastFilter : public engine::Component, public engine::HitTestFilter {
 public:
  static constexpr float kAlphaThreshold = 0.1f;
  static constexpr const char* kNeedsReadableTexture = "This script need an Image with a readbale Texture2D to work.";

  engine::Ref<engine::Image> FilteredImage;

  void onStart() override;
  bool AcceptsHit(engine::Vec2 screenPoint, const engine::Camera* eventCamera) override;
};

}  // namespace game

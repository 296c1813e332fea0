/*
 * Maps a pointer position to a point of the sprite's texture and accepts the hit if the alpha
 * there exceeds the threshold. The start step caches the image and logs an error when its pixels
 * cannot be read. Each hit test fetches the sprite anew, so a sprite swapped later is tested
 * against its own texture.
 */
#include "game/menu/AlphaRaycastFilter.h"

#include "engine/core/Log.h"
#include "engine/media/render/Sprite.h"
#include "engine/media/ui/RectTransform.h"

namespace game {

void AlphaRaycastFilter::onStart() {
  FilteredImage = getComponent<engine::Image>();
  const engine::Sprite* sprite = FilteredImage ? FilteredImage->sprite().get() : nullptr;
  const engine::Texture* texture = sprite ? sprite->texture().get() : nullptr;
  if (!texture) {
    engine::log::error(kNeedsReadableTexture);
    return;
  }
  const auto pixels = texture->getPixels();
  if (pixels) return;
  engine::log::error(pixels.error());
  engine::log::error(kNeedsReadableTexture);
}

bool AlphaRaycastFilter::AcceptsHit(engine::Vec2 screenPoint, const engine::Camera* eventCamera) {
  engine::Image* image = FilteredImage.get();
  if (!image) image = getComponent<engine::Image>();
  const engine::Sprite* sprite = image ? image->sprite().get() : nullptr;
  const engine::Texture* texture = sprite ? sprite->texture().get() : nullptr;
  // Without pixels to test, the image keeps working as a plain rectangle.
  if (!texture || !texture->readable()) return true;
  const engine::RectTransform* rect = image->rectTransform();
  if (!rect) return true;
  const engine::UiRect r = rect->rect();
  // An empty rectangle has no area to hit, and its zero size would be a divisor below.
  if (r.width == 0 || r.height == 0) return false;
  engine::Vec2 local{0, 0};
  if (!engine::screenPointToLocalPoint(*rect, screenPoint, eventCamera, local)) local = {0, 0};
  const engine::Vec2 pivot = rect->pivot();
  const engine::PixelRect s = sprite->rect();
  // With pivot 0.5, width 200 and local x 50 the point lies at 0.75 of the sprite; a sprite 128
  // wide starting at 64 in a 256 texture gives (64 + 96) / 256 = 0.625.
  const float u = (s.x + (pivot.x + local.x / r.width) * s.width) / static_cast<float>(texture->width());
  const float v = (s.y + (pivot.y + local.y / r.height) * s.height) / static_cast<float>(texture->height());
  const auto sample = texture->getPixelBilinear(u, v);
  return !sample || sample->a > kAlphaThreshold;
}

}  // namespace game

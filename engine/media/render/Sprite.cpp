/*
 * Sizes a whole-texture sprite from its texture; a null texture leaves the rectangle zero.
 */
#include "engine/media/render/Sprite.h"

namespace engine {

Sprite::Sprite(std::shared_ptr<Texture> texture) : texture_(std::move(texture)) {
  if (texture_) rect_ = {0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
}

}  // namespace engine

#pragma once
// What a UI element shows: images and text labels. Graphics with `raycastTarget` set are what
// pointer presses hit.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vec.h"
#include "engine/media/render/Sprite.h"
#include "engine/media/render/WorldText.h"

namespace engine {

class Camera;
class RectTransform;

// Asked for each pointer hit on the image of its object: false makes the image transparent to
// that screen point, so that the press goes to whatever lies below.
class HitTestFilter {
 public:
  virtual ~HitTestFilter() = default;
  virtual bool AcceptsHit(Vec2 screenPoint, const Camera* eventCamera) = 0;
};

class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;
  RectTransform* rectTransform() const;
};

class Image : public Graphic {
 public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }

 private:
  std::shared_ptr<Sprite> sprite_;
};

// Shows its text as it stands: nothing in it is read as markup or formatting.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  int fontSize = 14;
  // Where the lines sit in the element's rectangle.
  TextAnchor alignment = TextAnchor::UpperLeft;

 private:
  std::string text_;
};

// Children of its object take pointer hits only inside its rectangle (a scroll view's viewport).
class RectMask : public Component {};

}  // namespace engine

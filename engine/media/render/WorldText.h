#pragma once
// A text label placed in the world. The text is shown as it stands: no markup is interpreted.

#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class WorldText : public Component {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  Color color = Color::white();
  int fontSize = 0;  // 0: the font's own size
  float characterSize = 1;
  TextAnchor anchor = TextAnchor::UpperLeft;

  bool visible() const { return isActiveAndEnabled(); }

 private:
  std::string text_;
};

}  // namespace engine

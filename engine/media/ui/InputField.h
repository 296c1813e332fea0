#pragma once
// A one-line text field. A press on it starts editing; typed text arrives from the input layer
// (a backspace deletes the last character, a line break ends editing). The character limit
// counts characters, not bytes, and holds for code that sets the text too. Control characters
// and broken UTF-8 never enter the text.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"
#include "engine/media/input/Pointer.h"

namespace engine {

class Text;

class InputField : public Component, public PointerHandler {
 public:
  bool interactable = true;
  SceneEvent<std::string> onValueChanged;
  SceneEvent<std::string> onEndEdit;
  Ref<Text> textComponent;  // shows the text, if set

  const std::string& text() const { return text_; }
  void setText(std::string text);
  // 0: no limit. A lower limit cuts the current text.
  int characterLimit() const { return limit_; }
  void setCharacterLimit(int limit);

  bool isFocused() const { return focused_; }
  void activate();
  void deactivate();

  void pointerDown(const PointerEvent&) override;
  void onUpdate() override;
  void onDisable() override;

 private:
  void changeTo(std::string text);
  std::string text_;
  int limit_ = 0;
  bool focused_ = false;
};

// The number of characters (code points) of valid UTF-8 text.
std::size_t utf8Length(const std::string& text);
// Valid UTF-8 without control characters, cut to `limit` characters (0: no limit).
std::string cleanText(const std::string& text, std::size_t limit);

}  // namespace engine

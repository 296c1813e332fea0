#pragma once
// A press and release over the button, while it is interactable, is a click.

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"
#include "engine/media/input/Pointer.h"

namespace engine {

class Button : public Component, public PointerHandler {
 public:
  bool interactable = true;
  SceneEvent<> onClick;
  bool pressed() const { return pressed_; }

  void pointerDown(const PointerEvent&) override;
  void pointerUp(const PointerEvent& e) override;
  void onDisable() override { pressed_ = false; }

 private:
  bool pressed_ = false;
};

}  // namespace engine

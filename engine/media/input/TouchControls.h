#pragma once
// On-screen controls. They sit on UI elements under an InputRig; while the rig is active the
// input layer answers key and axis queries from them instead of the keyboard and mouse.

#include <map>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/media/input/Input.h"

namespace engine {

// The set of on-screen controls; active while its object is active and the component enabled.
// Its switches are the keys that its buttons and toggles hold down.
class InputRig : public Component {
 public:
  void setSwitch(KeyCode key, bool on) { switches_.set(key, on); }
  // Codes outside the key codes are never on.
  bool switchOn(KeyCode key) const {
    const int i = static_cast<int>(key);
    return i > 0 && i < kKeyCount && switches_.held.test(static_cast<std::size_t>(i));
  }
  // A joystick's value, kept until changed.
  void setAxis(const std::string& name, float value) { axes_[name] = value; }
  // A track pad's movement, summed over the frame.
  void addAxisDelta(const std::string& name, float delta) { deltas_[name] += delta; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class Input;
  KeyTrack switches_;
  std::map<std::string, float, std::less<>> axes_, deltas_;
};

// Holds its key while a pointer presses it.
class TouchButton : public Component, public PointerHandler {
 public:
  KeyCode key = KeyCode::None;
  bool pressed() const { return pressed_; }
  void pointerDown(const PointerEvent&) override;
  void pointerUp(const PointerEvent&) override;
  void onDisable() override;

 private:
  bool pressed_ = false;
};

// Each tap flips it; its key is held while it is on.
class TouchToggle : public Component, public PointerHandler {
 public:
  KeyCode key = KeyCode::None;
  bool isOn() const { return on_; }
  // Code switches the toggle; with `alsoSwitch` the rig switch bound to it follows.
  void setToggleState(bool on, bool alsoSwitch);
  void pointerUp(const PointerEvent& e) override;

 private:
  bool on_ = false;
};

// A floating stick: the press point is its centre; a drag of `radius` pixels is full deflection.
class TouchJoystick : public Component, public PointerHandler {
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  float radius = 100;
  Vec2 value() const { return value_; }
  void pointerDown(const PointerEvent& e) override;
  void pointerDrag(const PointerEvent& e) override;
  void pointerUp(const PointerEvent& e) override;
  void onDisable() override;

 private:
  void apply(Vec2 v);
  Vec2 value_{};
};

// Dragging on it moves the look axes like the mouse does.
class TouchTrackPad : public Component, public PointerHandler {
 public:
  std::string horizontalAxis = "Mouse X";
  std::string verticalAxis = "Mouse Y";
  float unitsPerPixel = 0.1f;
  void pointerDrag(const PointerEvent& e) override;
};

}  // namespace engine

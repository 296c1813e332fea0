/*
 * Turns pointer events into key switches and axis values on the InputRig above each control. The
 * rig is looked up on every call; without one, a button, toggle or stick still updates its own
 * state. Switches and stick values stay until changed, so the button and stick let go when
 * disabled.
 */
#include "engine/media/input/TouchControls.h"

#include <cmath>

#include "engine/core/World.h"

namespace engine {

namespace {
InputRig* rigOf(const Component& c) { return c.gameObject().getComponentInParent<InputRig>(); }
}  // namespace

void InputRig::onEnable() { Input::of(world()).addRig(*this); }
void InputRig::onDisable() {
  Input::of(world()).removeRig(*this);
  deltas_.clear();
}

void TouchButton::pointerDown(const PointerEvent&) {
  pressed_ = true;
  if (InputRig* r = rigOf(*this)) r->setSwitch(key, true);
}

void TouchButton::pointerUp(const PointerEvent&) {
  pressed_ = false;
  if (InputRig* r = rigOf(*this)) r->setSwitch(key, false);
}

void TouchButton::onDisable() {
  if (pressed_) pointerUp({});
}

void TouchToggle::setToggleState(bool on, bool alsoSwitch) {
  on_ = on;
  if (!alsoSwitch) return;
  if (InputRig* r = rigOf(*this)) r->setSwitch(key, on);
}

// A release off the toggle cancels the tap: its state and the switch stay as they were.
void TouchToggle::pointerUp(const PointerEvent& e) {
  if (e.overPressed) setToggleState(!on_, true);
}

void TouchJoystick::apply(Vec2 v) {
  value_ = v;
  if (InputRig* r = rigOf(*this)) {
    r->setAxis(horizontalAxis, v.x);
    r->setAxis(verticalAxis, v.y);
  }
}

void TouchJoystick::pointerDown(const PointerEvent&) { apply({}); }

void TouchJoystick::pointerDrag(const PointerEvent& e) {
  const float r = radius > 0 && std::isfinite(radius) ? radius : 1;
  Vec2 v = (e.position - e.pressPosition) / r;
  const float len = length(v);
  // Limits the length rather than each axis, which keeps the direction: with radius 100, a drag of
  // (300, 400) gives (3, 4), then (0.6, 0.8).
  if (len > 1) v = v / len;
  apply(v);
}

void TouchJoystick::pointerUp(const PointerEvent&) { apply({}); }
void TouchJoystick::onDisable() { apply({}); }

void TouchTrackPad::pointerDrag(const PointerEvent& e) {
  if (InputRig* r = rigOf(*this)) {
    r->addAxisDelta(horizontalAxis, e.delta.x * unitsPerPixel);
    r->addAxisDelta(verticalAxis, e.delta.y * unitsPerPixel);
  }
}

}  // namespace engine

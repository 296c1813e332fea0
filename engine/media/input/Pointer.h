#pragma once
// Pointer presses (mouse button 0 and touches) as the input layer hands them to things on the
// screen. Positions are screen pixels, origin at the bottom left, y up.

#include "engine/math/Vec.h"

namespace engine {

class GameObject;

struct PointerEvent {
  int pointerId = 0;       // -1 the mouse, 0 and up the touches
  Vec2 position{};         // now
  Vec2 pressPosition{};    // where it went down
  Vec2 delta{};            // movement since the last event of this pointer
  GameObject* pressed = nullptr;  // the object that took the press
  bool overPressed = false;       // on release: still over the pressed object (a click)
};

// A component that takes pointer presses on its UI element: buttons, sliders, fields, scroll
// views, on-screen controls. The press goes to the first handler on the hit object or above it.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void pointerDown(const PointerEvent&) {}
  virtual void pointerDrag(const PointerEvent&) {}
  virtual void pointerUp(const PointerEvent&) {}
};

}  // namespace engine

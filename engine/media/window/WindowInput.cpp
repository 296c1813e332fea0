/*
 * Translates SDL events into calls on the input layer, one event at a time through `handle`. Mouse
 * and finger positions leave here in drawable pixels with y pointing up, so `setScale` has to be
 * current before events are handled, and `setLook` decides whether mouse motion is a position or a
 * step. SDL's ids for controllers and fingers are mapped to small numbers that are reused once
 * their owner is gone.
 */
#include "engine/media/window/WindowInput.h"

#include <algorithm>
#include <cmath>

#include "engine/media/input/Input.h"

namespace engine {

namespace {

// Letters, 1 to 9 and F1 to F12 are runs in SDL's numbering, and the result relies on KeyCode
// listing them in the same unbroken order: D is 3 after A in both. Keys without a counterpart give
// None.
KeyCode keyFor(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
  switch (s) {
    // SDL places 0 after 9, not before 1, so it falls outside the digit run above.
    case SDL_SCANCODE_0: return KeyCode::Alpha0;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return KeyCode::Return;
    case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
    case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
    case SDL_SCANCODE_TAB: return KeyCode::Tab;
    case SDL_SCANCODE_DELETE: return KeyCode::Delete;
    case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT: return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL: return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL: return KeyCode::RightControl;
    case SDL_SCANCODE_LALT: return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT: return KeyCode::RightAlt;
    case SDL_SCANCODE_UP: return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
    case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
    default: return KeyCode::None;
  }
}

// Sticks rest a little off centre; SDL's axes run -32768..32767 with y down.
constexpr float kDeadZone = 0.15f;
// The clamp takes care of -32768, which would come out just below -1. A raw 3277 is about 0.1 and
// becomes 0, while 16384 stays about 0.5; values past the dead zone are not stretched, so the
// output jumps from 0 to 0.15.
float stick(Sint16 raw) {
  const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  return std::fabs(v) < kDeadZone ? 0.0f : v;
}
constexpr float kTriggerDown = 0.5f;
// The triggers press the shoulder buttons' keys.
constexpr int kLeftTriggerButton = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
constexpr int kRightTriggerButton = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;

}  // namespace

WindowInput::~WindowInput() {
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
}

void WindowInput::setScale(int windowW, int windowH, int drawableW, int drawableH) {
  drawableW_ = std::max(1, drawableW);
  drawableH_ = std::max(1, drawableH);
  // A 1280 wide window with a 2560 wide drawable gives 2. A window size of 0 falls back to 1
  // instead of dividing by it.
  scaleX_ = windowW > 0 ? static_cast<float>(drawableW_) / static_cast<float>(windowW) : 1.0f;
  scaleY_ = windowH > 0 ? static_cast<float>(drawableH_) / static_cast<float>(windowH) : 1.0f;
}

void WindowInput::bindControllerButtons(Input& input) {
  // SDL's button numbers serve as the indices into the pad's `buttons` too, so bindings and events
  // meet without a table between them.
  input.bindGamepadButton(SDL_CONTROLLER_BUTTON_A, KeyCode::Space);
  input.bindGamepadButton(SDL_CONTROLLER_BUTTON_B, KeyCode::LeftControl);
  input.bindGamepadButton(SDL_CONTROLLER_BUTTON_X, KeyCode::R);
  input.bindGamepadButton(SDL_CONTROLLER_BUTTON_Y, KeyCode::Alpha2);
  input.bindGamepadButton(SDL_CONTROLLER_BUTTON_LEFTSTICK, KeyCode::LeftShift);
  input.bindGamepadButton(kLeftTriggerButton, KeyCode::Q);
  input.bindGamepadButton(kRightTriggerButton, KeyCode::E);
  input.bindGamepadButton(SDL_CONTROLLER_BUTTON_START, KeyCode::Escape);
}

// Gives a controller the lowest free slot on first sight and the same one afterwards. With ids 4
// and 5 in slots 0 and 1, removing 4 frees slot 0 for the next controller, whatever its id.
int WindowInput::padIndex(SDL_JoystickID id) {
  auto it = pads_.find(id);
  if (it != pads_.end()) return it->second;
  int index = 0;
  for (;; ++index) {
    bool used = false;
    for (auto& [other, i] : pads_) used = used || i == index;
    if (!used) break;
  }
  pads_[id] = index;
  return index;
}

int WindowInput::fingerId(SDL_FingerID id, bool create) {
  auto it = fingers_.find(id);
  if (it != fingers_.end()) return it->second;
  // Only a finger going down may create an entry; movement or lifting of an unknown finger yields
  // -1 and is ignored by `handle`.
  if (!create) return -1;
  int index = 0;
  for (;; ++index) {
    bool used = false;
    for (auto& [other, i] : fingers_) used = used || i == index;
    if (!used) break;
  }
  fingers_[id] = index;
  return index;
}

void WindowInput::releaseAll(Input& input) {
  // Goes through the whole key range, as this class keeps no record of which keys are held.
  // Controllers and fingers are not touched.
  for (int k = 1; k < kKeyCount; ++k) input.keyUp(static_cast<KeyCode>(k));
  for (int b = 0; b < 3; ++b) input.mouseButton(b, false);
}

bool WindowInput::handle(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      // Editing keys repeat while held, as typed characters do.
      if (down && e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) input.typeText("\b");
      // SDL sends no text event for Return or Backspace, so their characters are typed here.
      // Return counts once per press, unlike Backspace above.
      if (down && !e.key.repeat &&
          (e.key.keysym.scancode == SDL_SCANCODE_RETURN || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER))
        input.typeText("\n");
      // Repeats may type text but must not reach the key state as new presses.
      if (e.key.repeat) return true;
      const KeyCode k = keyFor(e.key.keysym.scancode);
      if (k == KeyCode::None) return true;
      down ? input.keyDown(k) : input.keyUp(k);
      return true;
    }
    case SDL_TEXTINPUT:
      input.typeText(e.text.text);
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // touches come as fingers
      // Steered, the mouse sends steps, with y negated because SDL counts downwards: yrel 10 at
      // scale 2 becomes -20. Otherwise the first position after entering the window is placed
      // without counting as movement, and later ones are moves.
      if (look_)
        input.mouseMove({toScreenX(static_cast<float>(e.motion.xrel)), -static_cast<float>(e.motion.yrel) * scaleY_});
      else if (!placed_)
        input.placePointer({toScreenX(static_cast<float>(e.motion.x)), toScreenY(static_cast<float>(e.motion.y))});
      else
        input.mouseMoveTo({toScreenX(static_cast<float>(e.motion.x)), toScreenY(static_cast<float>(e.motion.y))});
      placed_ = true;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      // The input layer's numbers are 0 left, 1 right, 2 middle; other buttons are swallowed.
      const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (button < 0) return true;
      // The pointer is brought to the click first, so that the button acts at the event's own
      // position.
      if (!look_) input.mouseMoveTo({toScreenX(static_cast<float>(e.button.x)), toScreenY(static_cast<float>(e.button.y))});
      input.mouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
        // An added event carries a device index, whereas all later events carry the instance id,
        // so the maps are keyed by the latter.
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        // Opening a controller twice raises SDL's reference count; closing the extra one keeps a
        // single close per entry enough.
        if (controllers_.count(id)) {
          SDL_GameControllerClose(c);
        } else {
          controllers_[id] = c;
          input.gamepad(padIndex(id)).connected = true;
        }
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const SDL_JoystickID id = e.cdevice.which;
      if (auto it = controllers_.find(id); it != controllers_.end()) {
        SDL_GameControllerClose(it->second);
        controllers_.erase(it);
      }
      if (auto it = pads_.find(id); it != pads_.end()) {
        // Clears the slot before its number is forgotten, or a stick held at removal would keep
        // pushing.
        input.gamepad(it->second) = GamepadState{};
        pads_.erase(it);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      GamepadState& pad = input.gamepad(padIndex(e.caxis.which));
      pad.connected = true;
      // Triggers pass through the same scaling; they run from 0 to 32767, so they count as pressed
      // from raw 16384 on.
      const float v = stick(e.caxis.value);
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: pad.leftStick.x = v; break;
        // SDL's sticks give positive y when pulled down; the input layer gets up as positive.
        case SDL_CONTROLLER_AXIS_LEFTY: pad.leftStick.y = -v; break;
        case SDL_CONTROLLER_AXIS_RIGHTX: pad.rightStick.x = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: pad.rightStick.y = -v; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: pad.buttons[kLeftTriggerButton] = v > kTriggerDown; break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: pad.buttons[kRightTriggerButton] = v > kTriggerDown; break;
        default: break;
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      GamepadState& pad = input.gamepad(padIndex(e.cbutton.which));
      pad.connected = true;
      // Button numbers beyond the pad's array are ignored instead of written past its end.
      if (e.cbutton.button < GamepadState::kButtons)
        pad.buttons[e.cbutton.button] = e.type == SDL_CONTROLLERBUTTONDOWN;
      return true;
    }
    // SDL measures fingers from the top: y 0.25 on a drawable 720 high becomes 540 from the
    // bottom.
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are 0..1 across the window.
      const Vec2 p{e.tfinger.x * static_cast<float>(drawableW_), (1.0f - e.tfinger.y) * static_cast<float>(drawableH_)};
      const int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) return true;
      if (e.type == SDL_FINGERDOWN) {
        input.pointerDown(id, p);
      } else if (e.type == SDL_FINGERMOTION) {
        input.pointerMove(id, p);
      } else {
        input.pointerUp(id, p);
        // The number is freed only after the lift has been reported with it; the next finger down
        // may then take it.
        fingers_.erase(e.tfinger.fingerId);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace engine

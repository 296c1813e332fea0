#pragma once
// The input layer of a world. Game code asks it whether a key is held, pressed or released in
// this frame and for the named axes; it answers from the on-screen controls and gamepads while
// an input rig is active, and from the keyboard and mouse otherwise. A scripted source (tests,
// bots) answers in both cases.
//
// Devices feed it between frames (the headless backend is these calls; a window feeds the
// same); the input poll of each frame turns what arrived into this frame's state, then hands
// pointer presses to the UI first and to colliders second.
//
// Axes: "Horizontal" (A/D, Left/Right arrows) and "Vertical" (S/W, Down/Up arrows) are -1, 0 or
// 1 from keys, unsmoothed; "Mouse X" and "Mouse Y" are the pointer's movement in this frame,
// 0.1 per pixel, or a track pad's. Where several sources give an axis, the one farthest from 0
// wins.
//
// Pointer presses on colliders: Component::onPointerDown when the pointer goes down over the
// object, Component::onPointerUp when it comes up over the same object (a click), on the
// object's enabled components.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/core/System.h"
#include "engine/math/Vec.h"
#include "engine/media/input/KeyCode.h"
#include "engine/media/input/Pointer.h"

namespace engine {

class GameObject;
class InputRig;
class World;

using KeySet = std::bitset<kKeyCount>;

// Key states of one source: held now, and the edges since the last poll.
struct KeyTrack {
  KeySet held, pressed, released;
  void down(KeyCode k);
  void up(KeyCode k);
  void set(KeyCode k, bool isDown) { isDown ? down(k) : up(k); }
};

struct GamepadState {
  static constexpr int kButtons = 16;
  bool connected = false;
  std::array<bool, kButtons> buttons{};
  Vec2 leftStick{};   // drives "Horizontal" and "Vertical"
  Vec2 rightStick{};  // drives "Mouse X" and "Mouse Y", scaled by the look scale
};

// Keys and axes on a timetable, in unscaled seconds of the world's clock (it runs while the game
// is paused). Entries whose time has come apply at the next input poll, in time order.
class ScriptedInput {
 public:
  // Down at `at`; up again `holdFor` seconds later (0: a tap, up in the next frame).
  void press(KeyCode key, double at, double holdFor = 0);
  void hold(KeyCode key, double at);
  void release(KeyCode key, double at);
  // The axis keeps the value until it is set again; 0 gives the axis back to the devices.
  void setAxis(std::string name, float value, double at);
  void type(std::string text, double at);
  void clear();
  bool idle() const { return steps_.empty(); }

 private:
  friend class Input;
  struct Step {
    double at;
    std::uint64_t order;
    enum Kind { Down, Up, Axis, Text } kind;
    KeyCode key;
    std::string name;
    float value;
  };
  void add(Step s);
  std::vector<Step> steps_;
  std::uint64_t next_ = 0;
  // Up after a tap's down comes one poll later even when both times have passed.
  std::vector<KeyCode> tapUps_;
};

class Input : public WorldSystem {
 public:
  Input();

  // The world's input layer, added on first use.
  static Input& of(World& world);
  // The current world's.
  static Input& current();

  // --- queries (this frame) ------------------------------------------------------------------
  bool getKey(KeyCode key) const;
  bool getKeyDown(KeyCode key) const;
  bool getKeyUp(KeyCode key) const;
  // Unknown names give 0.
  float getAxis(std::string_view name) const;
  // Text typed in this frame (UTF-8), for the focused input field.
  const std::string& typedText() const { return typedThisFrame_; }
  Vec2 mousePosition() const { return mousePosition_; }
  bool rigActive() const;

  void lockCursor(bool locked);
  bool cursorLocked() const { return cursorLocked_; }
  bool cursorVisible() const { return cursorVisible_; }

  // --- devices (the headless backend) ---------------------------------------------------------
  void keyDown(KeyCode key) { keyboard_.down(key); }
  void keyUp(KeyCode key) { keyboard_.up(key); }
  void typeText(std::string_view utf8);
  // Mouse movement in pixels; also moves the mouse pointer.
  void mouseMove(Vec2 delta);
  // The same, from the pointer's new position on the screen.
  void mouseMoveTo(Vec2 position) { mouseMove(position - mousePosition_); }
  // The pointer shows up at a position (it came into the window): no movement.
  void placePointer(Vec2 position) {
    if (isFinite(position)) mousePosition_ = position;
  }
  void mouseButton(int button, bool down);
  // Touches and other pointers by id (0 and up).
  void pointerDown(int id, Vec2 position);
  void pointerMove(int id, Vec2 position);
  void pointerUp(int id, Vec2 position);
  GamepadState& gamepad(int index);
  void bindGamepadButton(int button, KeyCode key);
  float gamepadLookScale = 10;  // "Mouse X"/"Mouse Y" of a full stick deflection
  ScriptedInput& script() { return script_; }

  // --- hit testing ---------------------------------------------------------------------------
  // The UI: the topmost element under a screen point that accepts the hit, or null.
  using ScreenPicker = std::function<GameObject*(Vec2 screenPoint)>;
  void setUiPicker(ScreenPicker picker) { uiPicker_ = std::move(picker); }
  // Each pointer press, with the UI object it hit (null: none), before anyone handles it.
  Signal<GameObject*>& pointerPressed() { return pointerPressed_; }
  // The screen point as a ray (by default from the main camera), and the object whose collider
  // a ray meets first (by default the world's physics; without physics colliders take no clicks).
  using ScreenRay = std::function<bool(Vec2 screenPoint, Vec3& origin, Vec3& direction)>;
  using RayPicker = std::function<GameObject*(Vec3 origin, Vec3 direction)>;
  void setScreenRay(ScreenRay ray) { screenRay_ = std::move(ray); }
  void setRayPicker(RayPicker picker) { rayPicker_ = std::move(picker); }

  // --- rigs (registered by InputRig) -----------------------------------------------------------
  void addRig(InputRig& rig);
  void removeRig(InputRig& rig);

  SystemOrder order() const override { return SystemOrder::Input; }
  void inputPoll(World& world) override;

 private:
  struct PointerEventIn {
    enum Kind { Down, Move, Up } kind;
    int id;
    Vec2 position;
  };
  struct PointerState {
    Vec2 pressPosition{};
    Vec2 last{};
    Ref<GameObject> target;  // UI object, handler found by bubbling
    Ref<GameObject> collider;
    bool ui = false;
  };
  void applyScript(double now);
  void dispatchPointers(World& world);
  GameObject* pickCollider(World& world, Vec2 point) const;
  PointerHandler* handlerFor(GameObject* hit, GameObject** owner) const;

  KeyTrack keyboard_, mouseButtons_, scripted_, gamepadKeys_;
  KeySet held_, pressed_, released_;  // this frame's answers
  std::map<std::string, float, std::less<>> axes_, scriptAxes_;
  std::string typedPending_, typedThisFrame_;
  Vec2 mouseDelta_{}, mousePosition_{};
  std::vector<PointerEventIn> pointerEvents_;
  std::map<int, PointerState> pointers_;
  std::vector<GamepadState> gamepads_;
  std::map<int, KeyCode> gamepadBindings_;
  std::vector<Ref<InputRig>> rigs_;
  ScriptedInput script_;
  ScreenPicker uiPicker_;
  Signal<GameObject*> pointerPressed_;
  ScreenRay screenRay_;
  RayPicker rayPicker_;
  bool cursorLocked_ = false;
  bool cursorVisible_ = true;
};

}  // namespace engine

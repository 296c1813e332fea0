#pragma once
// Turns SDL events into the input layer's calls: keys by their place on the keyboard, typed
// text, the mouse as a pointer or (while the view is steered) as relative motion, game
// controllers and touch fingers.

#include <cstdint>
#include <map>

#include <SDL2/SDL.h>

namespace engine {

class Input;

class WindowInput {
 public:
  WindowInput() = default;
  ~WindowInput();
  WindowInput(const WindowInput&) = delete;
  WindowInput& operator=(const WindowInput&) = delete;

  // Window size (SDL's coordinates) against the drawable size (the screen's pixels).
  void setScale(int windowW, int windowH, int drawableW, int drawableH);
  void setLook(bool look) { look_ = look; }
  bool look() const { return look_; }

  // One event; false when it is not an input event.
  bool handle(const SDL_Event& e, Input& input);
  // The pointer left the window: where it comes back in is no movement.
  void pointerLeft() { placed_ = false; }
  // Releases every held key and button (the window lost the focus).
  void releaseAll(Input& input);

  // The buttons of a game controller that stand for keys of the match.
  static void bindControllerButtons(Input& input);

 private:
  float toScreenX(float x) const { return x * scaleX_; }
  float toScreenY(float y) const { return static_cast<float>(drawableH_) - y * scaleY_; }
  int padIndex(SDL_JoystickID id);
  int fingerId(SDL_FingerID id, bool create);

  float scaleX_ = 1, scaleY_ = 1;
  int drawableW_ = 1280, drawableH_ = 720;
  bool look_ = false;
  bool placed_ = false;  // the pointer's position is known
  std::map<SDL_JoystickID, int> pads_;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  std::map<SDL_FingerID, int> fingers_;
};

}  // namespace engine

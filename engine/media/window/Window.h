#pragma once
// A desktop window: SDL2 with an OpenGL 3.3 core context. Once a world is attached, its
// rendering draws into the window, its sound goes to the sound device, and the window's
// keyboard, mouse, game controller and touch events feed the world's input layer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;
class GlRenderBackend;
class WindowInput;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool hidden = false;  // tests and benchmarks draw without showing the window
  std::string title = "bleedout";
};

class Window {
 public:
  // Opens the window; null with the reason in `error` (no display, no OpenGL 3.3).
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Gives the world this window's renderer, input and (when a sound device opens) sound. The
  // window must outlive the world's frames; a world that outlives the window draws nothing.
  void attach(World& world, bool sound = true);

  // Hands the events that arrived since the last call to the attached world's input layer and
  // keeps its screen size current. False once the window has been asked to close.
  bool pumpEvents();
  // Shows the frame drawn last.
  void present();
  // Waits until the frame drawn last is done (the renderer may still be at it otherwise).
  void finish();

  // The drawable size in pixels.
  int width() const;
  int height() const;
  // The frame drawn last (call before `present`), RGBA, rows from the bottom up.
  void readPixels(std::vector<std::uint8_t>& rgba) const;

  // Whether the mouse steers the view (relative mode) rather than moving a pointer. By default:
  // while the input layer's cursor is locked and no text field is being edited.
  void setLookMode(std::function<bool(World&)> lookMode);
  bool lookMode() const;

  WindowInput& input() { return *input_; }
  GlRenderBackend* renderer() const { return renderer_; }

 private:
  Window() = default;
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
  std::unique_ptr<WindowInput> input_;
  World* world_ = nullptr;
  GlRenderBackend* renderer_ = nullptr;  // owned by the world's render system
  std::shared_ptr<bool> contextAlive_ = std::make_shared<bool>(true);
};

}  // namespace engine

/*
 * Opens an SDL window with an OpenGL context and ties a world to it. `open` builds everything that
 * can fail, `attach` hands the world a renderer and perhaps a sound device, and from then on
 * `pumpEvents` runs between frames to pass on input and the current size. A frame is drawn into
 * the back buffer, may be read with `readPixels`, and is then shown by `present`. The window and
 * the world's renderer share one flag that tells whether the GL context still exists.
 */
#include "engine/media/window/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/audio/AudioSystem.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/RenderSystem.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/window/AudioDevice.h"
#include "engine/media/window/GlRenderer.h"
#include "engine/media/window/WindowInput.h"

namespace engine {

struct Window::Sdl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::function<bool(World&)> lookMode;
  bool look = false;
  // The context goes before its window, and the subsystems last. Either pointer may be null,
  // because `open` also ends up here when it gives up halfway.
  ~Sdl() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
  }
};

namespace {
bool defaultLookMode(World& world) {
  if (!Input::of(world).cursorLocked()) return false;
  for (InputField* f : world.findAll<InputField>())
    if (f->isFocused()) return false;
  return true;
}
}  // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
  // Touches arrive as fingers only; the mouse is the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Leaves SIGINT and SIGTERM to the program; SDL would otherwise turn them into quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  w->sdl_ = std::make_unique<Sdl>();
  // Without a display SDL falls back to drivers that show nothing; only asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // A run with SDL_VIDEODRIVER=dummy passes, as the name matches; the same driver reached by
  // fallback is reported as an error.
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    error = "no display";
    return nullptr;
  }
  // Controllers are optional: a failure here is logged and the window still opens.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) log::warning(std::string("no game controllers: ") + SDL_GetError());
  // These attributes must be set before the window is created, since SDL picks the pixel format
  // from them at that point.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  w->sdl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     options.width, options.height, flags);
  if (!w->sdl_->window) {
    error = SDL_GetError();
    return nullptr;
  }
  w->sdl_->context = SDL_GL_CreateContext(w->sdl_->window);
  if (!w->sdl_->context) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->sdl_->window, w->sdl_->context);
  // The frame cap paces the frames; waiting for the display as well would halve the rate.
  SDL_GL_SetSwapInterval(0);
  w->sdl_->lookMode = defaultLookMode;
  w->input_ = std::make_unique<WindowInput>();
  return w;
}

Window::~Window() {
  *contextAlive_ = false;
  // The mouse mode is global to SDL, so it is given back while the video subsystem still runs.
  if (sdl_ && sdl_->look) SDL_SetRelativeMouseMode(SDL_FALSE);
  // Closes the game controllers before `sdl_` shuts their subsystem down.
  input_.reset();
}

int Window::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
  return w;
}

int Window::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
  return h;
}

void Window::attach(World& world, bool sound) {
  world_ = &world;
  SDL_GL_MakeCurrent(sdl_->window, sdl_->context);
  auto renderer = std::make_unique<GlRenderBackend>(world, contextAlive_);
  // The plain pointer is taken before ownership moves to the world's render system, which may
  // already exist or is added here.
  renderer_ = renderer.get();
  if (auto* r = world.system<RenderSystem>())
    r->setBackend(std::move(renderer));
  else
    world.addSystem<RenderSystem>(std::move(renderer));
  if (sound) {
    std::string error;
    if (auto device = DeviceAudioBackend::open(error)) {
      if (auto* a = world.system<AudioSystem>())
        a->setBackend(std::move(device));
      else
        world.addSystem<AudioSystem>(std::move(device));
    } else {
      log::warning("no sound: " + error);
    }
  }
  WindowInput::bindControllerButtons(Input::of(world));
  // Sets the input scale and the world's screen size before the first frame asks for them.
  pumpEvents();
}

void Window::setLookMode(std::function<bool(World&)> lookMode) {
  // An empty function brings the default back, so `pumpEvents` can call the stored one without a
  // check.
  sdl_->lookMode = lookMode ? std::move(lookMode) : defaultLookMode;
}

bool Window::lookMode() const { return sdl_->look; }

bool Window::pumpEvents() {
  bool open = true;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(sdl_->window, &ww, &wh);
  SDL_GL_GetDrawableSize(sdl_->window, &dw, &dh);
  // Comes before the event loop so that positions in this batch are converted with the present
  // sizes.
  input_->setScale(ww, wh, dw, dh);
  if (world_) {
    WorldScope scope(*world_);
    const bool look = sdl_->lookMode(*world_);
    // SDL is touched only when the mode changes, as each switch also throws away waiting mouse
    // motion.
    if (look != sdl_->look) {
      sdl_->look = look;
      // Without relative mode (some X servers) the motion still arrives as relative steps.
      SDL_SetRelativeMouseMode(look ? SDL_TRUE : SDL_FALSE);
      SDL_ShowCursor(look ? SDL_DISABLE : SDL_ENABLE);
      // The switch itself moves the pointer (to the middle and back): that is no turn.
      SDL_PumpEvents();
      // Flushing reaches only what is already queued, hence the pump just before it.
      SDL_FlushEvent(SDL_MOUSEMOTION);
    }
    input_->setLook(look);
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      open = false;
      continue;
    }
    if (e.type == SDL_WINDOWEVENT) {
      // A close request does not end the loop: the remaining events are still delivered, and the
      // caller learns of it from the result.
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
      // Once the focus is gone the key releases go to another window, and held keys would stay
      // down.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && world_) input_->releaseAll(Input::of(*world_));
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) input_->pointerLeft();
      continue;
    }
    // With no world attached, events are still taken off the queue, but dropped.
    if (world_) input_->handle(e, Input::of(*world_));
  }
  if (world_) {
    Screen& s = screen(*world_);
    // A drawable of size 0 is reported as 1, so code that divides by the screen size has no zero
    // to meet.
    s.width = std::max(1, dw);
    s.height = std::max(1, dh);
  }
  return open;
}

void Window::present() { SDL_GL_SwapWindow(sdl_->window); }

void Window::finish() { glFinish(); }

void Window::readPixels(std::vector<std::uint8_t>& rgba) const {
  const int w = width(), h = height();
  rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The back buffer's content is undefined after a swap, which is why reading has to come before
  // `present`.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

}  // namespace engine

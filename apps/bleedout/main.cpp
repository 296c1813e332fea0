// The game: one world in a window, started in the setup scene, stepped against the wall clock;
// or, headless, several clients in one process that play a round and report.

#include <csignal>
#include <cstdio>
#include <iostream>

#include "apps/bleedout/DataDirLock.h"
#include "apps/bleedout/Headless.h"
#include "apps/bleedout/Options.h"
#include "engine/core/Application.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/window/Window.h"
#include "game/match/GameManager.h"
#include "game/match/PlayerMovementController.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// The mouse steers the body while a match runs (its movement controller locks the cursor), and
// is a pointer in the menus and while the chat field or the leaving overlay is up.
bool steering(engine::World& world) {
  const game::GameManager* manager = game::GameManager::Instance();
  if (!manager) return false;
  if (manager->LeavingOverlay && manager->LeavingOverlay->activeInHierarchy()) return false;
  for (engine::InputField* f : world.findAll<engine::InputField>())
    if (f->isFocused()) return false;
  for (game::PlayerMovementController* c : world.findAll<game::PlayerMovementController>())
    if (c->isActiveAndEnabled() && c->Look.LockCursor) return true;
  return engine::Input::of(world).cursorLocked();
}
}  // namespace

int main(int argc, char** argv) {
  const app::ParseResult parsed = app::parseOptions({argv + 1, argv + argc});
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "bleedout: %s\n%s", parsed.error.c_str(), app::usage());
    return 2;
  }
  const app::Options& options = parsed.options;
  if (options.help) {
    std::fputs(app::usage(), stdout);
    return 0;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  if (options.headless) return app::runHeadless(options, std::cout, [] { return g_stop == 0; });

  const auto dataDir = engine::resolveDataDir(options.dataDir);
  const app::DataDirLock lock(dataDir);
  if (!lock.held()) {
    std::fprintf(stderr, "bleedout: %s\n", lock.error().c_str());
    return 1;
  }
  std::string error;
  auto window = engine::Window::open(
      {.width = options.windowWidth, .height = options.windowHeight, .fullscreen = options.fullscreen}, error);
  if (!window) {
    std::fprintf(stderr, "bleedout: cannot open a window (%s); run with --headless to play without one\n",
                 error.c_str());
    return 1;
  }
  engine::World world({.catalog = &game::gameCatalog(),
                       .settings = engine::Settings::openFile(engine::profileFile(dataDir)),
                       .seed = 0,
                       .name = "client"});
  game::attachServices(world, {.serverAddress = options.server});
  world.app().setHeadless(false);  // links open in the system browser
  window->attach(world);
  window->setLookMode(steering);
  world.loadSceneNow(game::kSetupScene);
  // Each frame shows the one drawn before it and takes the events that came in meanwhile; the
  // setup scene sets the frame cap.
  world.run([&] {
    window->present();
    return g_stop == 0 && window->pumpEvents();
  });
  return 0;
}

// The game: one world, started in the setup scene, stepped against the wall clock; or, headless,
// several clients in one process that play a round and report.

#include <csignal>
#include <cstdio>
#include <iostream>

#include "apps/bleedout/Headless.h"
#include "apps/bleedout/Options.h"
#include "engine/core/Application.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  const app::ParseResult parsed = app::parseOptions({argv + 1, argv + argc});
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "bleedout: %s\n%s", parsed.error.c_str(), app::usage());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(app::usage(), stdout);
    return 0;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  if (parsed.options.headless) return app::runHeadless(parsed.options, std::cout, [] { return g_stop == 0; });

  const auto dataDir = engine::resolveDataDir(parsed.options.dataDir);
  engine::World world({.catalog = &game::gameCatalog(),
                       .settings = engine::Settings::openFile(engine::profileFile(dataDir)),
                       .seed = 0,
                       .name = "client"});
  game::attachServices(world, {.serverAddress = parsed.options.server});
  world.app().setHeadless(false);  // links open in the system browser
  world.loadSceneNow(game::kSetupScene);
  world.run([] { return g_stop == 0; });
  return 0;
}

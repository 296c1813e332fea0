#pragma once
// The game's setup and menu scenes in a world of their own, played through the UI as a player
// would: taps on buttons by name and text typed into fields. The menu's lobby talks to a real
// room server on a loopback port.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "game/rooms/NetworkLobby.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "game/scenes/MenuLobby.h"
#include "server/Server.h"

namespace game::test {

class MenuWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    server::ServerOptions o;
    o.bind = "127.0.0.1";
    o.port = 0;
    server_ = std::make_unique<server::ServerThread>(o);
    ASSERT_TRUE(server_->start());
    attachServices(world, {.serverAddress = "127.0.0.1:" + std::to_string(server_->port())});
    scope_ = std::make_unique<engine::WorldScope>(world);
  }
  void TearDown() override {
    scope_.reset();
    // The setup scene switches the process's log off, as the game does at start-up.
    engine::log::setEnabled(true);
  }

  engine::Settings& profile() { return world.settings(); }

  // Loads a scene as the game does and runs its first frame (start-up of its components).
  void load(int scene) {
    world.loadSceneNow(scene);
    frames(1);
  }
  void frames(int n) { engine::stepFrames(world, n); }
  void seconds(double s) { frames(static_cast<int>(s * 60) + 1); }

  // The active object of that name, or a test failure.
  engine::GameObject& object(const std::string& name) {
    engine::GameObject* o = world.find(name);
    if (!o) ADD_FAILURE() << "no active object " << name;
    return o ? *o : world.createObject("missing " + name);
  }
  engine::Text& text(const std::string& name) { return *object(name).getComponent<engine::Text>(); }
  engine::Button& button(const std::string& name) { return *object(name).getComponent<engine::Button>(); }
  bool shown(const std::string& name) { return world.find(name) != nullptr; }

  // A tap at the centre of the named button, then the frame that delivers it. The tap goes to
  // whatever takes the hit there, so a covered or non-interactable button does not click.
  void tap(const std::string& name) {
    engine::Canvas::forceUpdateCanvases(world);
    ASSERT_TRUE(tapElement(world, button(name))) << name;
    frames(1);
  }

  // Until the lobby has connected and its overlay no longer covers the menu.
  void waitForLobby() {
    ASSERT_TRUE(engine::stepUntil(world, [&] {
      NetworkLobby* lobby = NetworkLobby::Instance();
      return lobby && lobby->Connected && !lobby->VersionCheckRunning && !lobby->ConnectingOverlay->activeSelf();
    }));
  }

  engine::World world{{.catalog = &gameCatalog(), .settings = nullptr, .seed = 5, .name = "menu"}};
  std::unique_ptr<server::ServerThread> server_;
  std::unique_ptr<engine::WorldScope> scope_;
};

}  // namespace game::test

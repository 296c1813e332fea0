// The menu as a person sees it in the window: its controls lie where the toolkit places them.

#include <gtest/gtest.h>

#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/window/GlRenderer.h"
#include "game/rooms/NetworkLobby.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "server/Server.h"
#include "tests/engine/window/Display.h"

namespace engine::test {
namespace {

// Where an element's rectangle lies on the screen, in pixels.
UiRect onScreen(const Component& element) {
  const auto* rt = element.getComponent<RectTransform>();
  const UiRect r = rt->rect();
  const Vec3 lo = rt->transform().transformPoint({r.x, r.y, 0});
  const Vec3 hi = rt->transform().transformPoint({r.x + r.width, r.y + r.height, 0});
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

TEST(MenuPicture, ButtonsShowTheirColourAndLabelsShowText) {
  server::ServerOptions o;
  o.bind = "127.0.0.1";
  o.port = 0;
  server::ServerThread server(o);
  ASSERT_TRUE(server.start());
  auto window = openWindow(800, 450);
  ASSERT_TRUE(window);
  World world({.catalog = &game::gameCatalog(), .settings = nullptr, .seed = 5, .name = "menu"});
  game::attachServices(world, {.serverAddress = "127.0.0.1:" + std::to_string(server.port())});
  window->attach(world, false);
  world.loadSceneNow(game::kMenuScene);
  WorldScope scope(world);
  game::NetworkLobby* lobby = game::NetworkLobby::Instance();
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(stepUntil(world, [&] {
    return lobby->Connected && !lobby->VersionCheckRunning && !lobby->ConnectingOverlay->activeSelf() &&
           lobby->PlayersText->text() == "0/20 players";
  }));
  frames(world, *window, 2);
  ASSERT_TRUE(window->renderer()->fontLoaded());
  const Picture picture = grab(*window);
  picture.save("");
  EXPECT_EQ(picture.width, 800);
  EXPECT_EQ(picture.height, 450);

  // The play button's middle is the button's colour.
  const UiRect play = onScreen(*lobby->PlayButton);
  const Color32 button = toColor32(lobby->PlayButton->getComponent<Image>()->color);
  EXPECT_TRUE(near(picture.at(static_cast<int>(play.center().x), static_cast<int>(play.center().y)), button, 6));
  // Its label "Play" puts light pixels on it.
  EXPECT_GT(picture.differing(static_cast<int>(play.x), static_cast<int>(play.y), static_cast<int>(play.width),
                              static_cast<int>(play.height), button, 80),
            20);
  // The players count is text where its label lies, and nothing around the count's box is.
  const UiRect players = onScreen(*lobby->PlayersText);
  const Color32 sky = picture.at(static_cast<int>(players.x + players.width + 40), static_cast<int>(players.y));
  EXPECT_GT(picture.differing(static_cast<int>(players.x), static_cast<int>(players.y), static_cast<int>(players.width),
                              static_cast<int>(players.height), sky),
            50);
}

}  // namespace
}  // namespace engine::test

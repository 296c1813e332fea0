// The lobby of the game's own menu scene: on one machine the embedded texts pass the gate, and a
// tap on the first server-list entry finds its room.

#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Graphic.h"
#include "engine/net/NetworkClient.h"
#include "game/rooms/CloudRegion.h"
#include "game/rooms/EmbeddedTexts.h"
#include "game/rooms/NetworkLobby.h"
#include "game/rooms/Server.h"
#include "game/rooms/UpdateChecker.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "game/scenes/MenuLobby.h"
#include "server/Server.h"

namespace game::test {
namespace {

TEST(MenuLobby, TheGatePassesOnOneMachineAndATapOnTheFirstEntryFindsItsRoom) {
  server::ServerOptions o;
  o.bind = "127.0.0.1";
  o.port = 0;
  server::ServerThread server(o);
  ASSERT_TRUE(server.start());
  engine::World world({.catalog = &gameCatalog(), .settings = nullptr, .seed = 3, .name = "menu"});
  attachServices(world, {.serverAddress = "127.0.0.1:" + std::to_string(server.port())});
  world.loadSceneNow(kMenuScene);
  engine::WorldScope scope(world);
  NetworkLobby* lobby = NetworkLobby::Instance();
  ASSERT_NE(lobby, nullptr);
  EXPECT_TRUE(lobby->ConnectingOverlay->activeSelf());
  ASSERT_TRUE(engine::stepUntil(world, [&] {
    UpdateChecker* checker = UpdateChecker::Instance();
    return lobby->Connected && !lobby->VersionCheckRunning && checker &&
           checker->runningRoutines("BuildNumberRoutine") == 0 && lobby->PlayersText->text() == "0/20 players";
  }));
  EXPECT_EQ(lobby->VersionAddress, embeddedTextAddresses().version);
  EXPECT_FALSE(lobby->ConnectingOverlay->activeSelf()) << "the served version is this build's";
  EXPECT_FALSE(lobby->InfoButton->transform().parent()->gameObject().activeSelf());
  EXPECT_EQ(lobby->MaintenanceText->text(), "");
  EXPECT_FALSE(UpdateChecker::Instance()->UpdatePanel->activeSelf()) << "the served build is this build";
  EXPECT_EQ(lobby->RegionButtons.size(), 7u);
  EXPECT_FALSE(lobby->RegionButtons[0]->interactable);

  // The server list.
  std::vector<Server*> entries = world.find(kServerListName)->getComponentsInChildren<Server>();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0]->RoomPrefix, "ffa dm 1");
  EXPECT_EQ(entries[0]->PlayerLimit, 10);
  EXPECT_EQ(entries[0]->GameSceneIndex, 2);
  EXPECT_EQ(entries[0]->RoomSlots, 20);

  // The served download link and the community link open on this machine.
  UpdateChecker::Instance()->DownloadUpdate();
  lobby->Get1();
  ASSERT_TRUE(engine::stepUntil(world, [&] { return world.app().openedUrls().size() == 2; }));
  EXPECT_EQ(world.app().openedUrls()[0], embeddedTextAddresses().community);
  EXPECT_EQ(world.app().openedUrls()[1].rfind("http://127.0.0.1:", 0), 0u) << world.app().openedUrls()[1];

  // The region buttons switch regions.
  ASSERT_TRUE(tapButton(world, *lobby->RegionButtons[3]));
  ASSERT_TRUE(engine::stepUntil(world, [&] { return CloudRegion() == 3 && lobby->Connected; }));
  EXPECT_FALSE(lobby->RegionButtons[3]->interactable);
  EXPECT_TRUE(lobby->RegionButtons[0]->interactable);

  ASSERT_TRUE(pressFirstServerEntry(world));
  auto& net = engine::net::NetworkClient::attach(world);
  ASSERT_TRUE(engine::stepUntil(world, [&] { return net.currentRoom() != nullptr; }));
  EXPECT_EQ(net.currentRoom()->name(), "ffa dm 11");
  EXPECT_EQ(net.currentRoom()->maxPlayers(), 10);
}

}  // namespace
}  // namespace game::test

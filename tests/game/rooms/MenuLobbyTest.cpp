// The lobby of the game's own menu scene: on one machine the embedded texts pass the gate, a tap
// on the first server-list entry or on play finds its room, and the menu's controls reach their
// handlers.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Camera.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/ui/RectTransform.h"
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

// The game's menu scene in a world of its own, against a real room server.
class MenuLobby : public ::testing::Test {
 protected:
  // The steps depend on each other: the server has to run before its port can be read, and the
  // services need that address before the menu scene is loaded. An ASSERT that fails in here keeps
  // the test body from running, so the bodies use lobby without a null check.
  void SetUp() override {
    server::ServerOptions o;
    o.bind = "127.0.0.1";
    // Port 0 lets the operating system pick a free port, so parallel runs don't collide; the real
    // number is read from port() after start().
    o.port = 0;
    server = std::make_unique<server::ServerThread>(o);
    ASSERT_TRUE(server->start());
    attachServices(world, {.serverAddress = "127.0.0.1:" + std::to_string(server->port())});
    world.loadSceneNow(kMenuScene);
    // Instance() takes no world, so this scope has to be open before the lookups below, and it
    // stays open for the whole test body.
    scope = std::make_unique<engine::WorldScope>(world);
    lobby = NetworkLobby::Instance();
    ASSERT_NE(lobby, nullptr);
    // This is checked before the first step, because the overlay is hidden once the gate has
    // passed and the client is connected.
    EXPECT_TRUE(lobby->ConnectingOverlay->activeSelf());
    // Connected, past the gate and the update check, with the region's count.
    ASSERT_TRUE(engine::stepUntil(world, [&] {
      // The four conditions must hold in the same step. The checker is looked up again each time
      // and tested for null before its routines are counted, and the players text shows that the
      // region's count has arrived, not merely the connection.
      UpdateChecker* checker = UpdateChecker::Instance();
      return lobby->Connected && !lobby->VersionCheckRunning && checker &&
             checker->runningRoutines("BuildNumberRoutine") == 0 && lobby->PlayersText->text() == "0/20 players";
    }));
  }
  void TearDown() override { scope.reset(); }

  // Members are destroyed in reverse order, so the world goes before the server thread that it
  // talks to.
  std::unique_ptr<server::ServerThread> server;
  engine::World world{{.catalog = &gameCatalog(), .settings = nullptr, .seed = 3, .name = "menu"}};
  std::unique_ptr<engine::WorldScope> scope;
  // Not owned: it points into the menu scene held by world, and is null until SetUp has found it.
  NetworkLobby* lobby = nullptr;
};

// One session runs through from start to joined room, and the order matters: the link check
// expects two opened addresses counted from zero, and the first lock check expects region 0 to be
// current still.
TEST_F(MenuLobby, TheGatePassesOnOneMachineAndATapOnTheFirstEntryFindsItsRoom) {
  EXPECT_EQ(lobby->VersionAddress, embeddedTextAddresses().version);
  EXPECT_FALSE(lobby->ConnectingOverlay->activeSelf()) << "the served version is this build's";
  EXPECT_FALSE(lobby->InfoButton->transform().parent()->gameObject().activeSelf());
  EXPECT_EQ(lobby->MaintenanceText->text(), "");
  EXPECT_FALSE(UpdateChecker::Instance()->UpdatePanel->activeSelf()) << "the served build is this build";
  EXPECT_EQ(lobby->RegionButtons.size(), 7u);
  // The button of the current region can't be pressed; at the start that is button 0.
  EXPECT_FALSE(lobby->RegionButtons[0]->interactable);

  // The server list.
  std::vector<Server*> entries = world.find(kServerListName)->getComponentsInChildren<Server>();
  // Fatal, because entries[0] is read right after it.
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0]->RoomPrefix, "ffa dm 1");
  EXPECT_EQ(entries[0]->PlayerLimit, 10);
  EXPECT_EQ(entries[0]->GameSceneIndex, 2);
  EXPECT_EQ(entries[0]->RoomSlots, 20);

  // The served download link and the community link open on this machine.
  UpdateChecker::Instance()->DownloadUpdate();
  lobby->Get1();
  ASSERT_TRUE(engine::stepUntil(world, [&] { return world.app().openedUrls().size() == 2; }));
  // DownloadUpdate() was called first yet comes second in the list: it must fetch its link over
  // HTTP, which takes some steps, while Get1() opens the community link at once.
  EXPECT_EQ(world.app().openedUrls()[0], embeddedTextAddresses().community);
  // rfind with position 0 returns 0 exactly when the text starts with the prefix. The port differs
  // from run to run, so no more than the prefix is compared.
  EXPECT_EQ(world.app().openedUrls()[1].rfind("http://127.0.0.1:", 0), 0u) << world.app().openedUrls()[1];

  // The region buttons switch regions.
  ASSERT_TRUE(tapButton(world, *lobby->RegionButtons[3]));
  ASSERT_TRUE(engine::stepUntil(world, [&] { return CloudRegion() == 3 && lobby->Connected; }));
  // The lock has moved along with the region: button 3 is blocked now and button 0 is free again.
  EXPECT_FALSE(lobby->RegionButtons[3]->interactable);
  EXPECT_TRUE(lobby->RegionButtons[0]->interactable);

  ASSERT_TRUE(pressFirstServerEntry(world));
  auto& net = engine::net::NetworkClient::attach(world);
  ASSERT_TRUE(engine::stepUntil(world, [&] { return net.currentRoom() != nullptr; }));
  // The name is the entry's prefix "ffa dm 1" followed by another "1", and the limit of 10 is the
  // entry's PlayerLimit.
  EXPECT_EQ(net.currentRoom()->name(), "ffa dm 11");
  EXPECT_EQ(net.currentRoom()->maxPlayers(), 10);
}

TEST_F(MenuLobby, EveryControlLiesOnTheScreenAndTakesATapAtItsCentre) {
  // The panels that open later are shown too, on a laid-out screen.
  lobby->InfoButton->transform().parent()->gameObject().setActive(true);
  UpdateChecker::Instance()->UpdatePanel->setActive(true);
  // This test steps no frame after showing the panels, so the layout is brought up to date by hand
  // before the rectangles are read.
  engine::Canvas::forceUpdateCanvases(world);
  std::vector<const engine::Component*> controls = {lobby->PlayButton.get(), lobby->InfoButton.get(),
                                                    world.find("CommunityButton")->getComponent<engine::Button>(),
                                                    world.find("DownloadButton")->getComponent<engine::Button>(),
                                                    world.find("NicknameInput")->getComponent<engine::InputField>()};
  for (const auto& region : lobby->RegionButtons) controls.push_back(region.get());
  // Region buttons and server entries are gathered from the scene, so added ones are checked
  // without an edit here.
  for (Server* entry : world.find(kServerListName)->getComponentsInChildren<Server>()) controls.push_back(entry);
  const engine::Screen& screen = engine::screen(world);
  for (const engine::Component* control : controls) {
    const engine::GameObject& object = control->gameObject();
    const auto* rect = control->getComponent<engine::RectTransform>();
    ASSERT_NE(rect, nullptr) << object.name();
    const engine::UiRect r = rect->rect();
    // The rectangle is in the control's own space. With x = -50 and width 100, for example, the
    // corners lie at -50 and 50 until the transform carries them to the screen. Taking them as low
    // and high holds as long as a control is neither rotated nor mirrored.
    const engine::Vec3 low = rect->transform().transformPoint({r.x, r.y, 0});
    const engine::Vec3 high = rect->transform().transformPoint({r.x + r.width, r.y + r.height, 0});
    // The bounds are inclusive, so a control may touch the screen's edge.
    EXPECT_TRUE(low.x >= 0 && low.y >= 0 && high.x <= screen.width && high.y <= screen.height) << object.name();
    const engine::Graphic* hit = engine::UiSystem::of(world).raycast({(low.x + high.x) / 2, (low.y + high.y) / 2});
    ASSERT_NE(hit, nullptr) << object.name();
    // The topmost graphic may belong to a child, such as the label on a button. A hit on anything
    // else means that another element lies over the control's centre.
    EXPECT_TRUE(&hit->gameObject() == &object || hit->transform().isChildOf(object.transform()))
        << object.name() << " is covered by " << hit->gameObject().name();
  }
}

// The controls are tapped on the screen instead of calling their handlers, so the scene's own
// wiring is under test as well.
TEST_F(MenuLobby, ThePlayCommunityAndNicknameControlsReachTheirHandlers) {
  // The community button opens the community link.
  ASSERT_TRUE(tapElement(world, *world.find("CommunityButton")->getComponent<engine::Button>()));
  ASSERT_TRUE(engine::stepUntil(world, [&] { return world.app().openedUrls().size() == 1; }));
  EXPECT_EQ(world.app().openedUrls()[0], embeddedTextAddresses().community);

  // A name typed into the nickname field is kept under "Nickname" when the editing ends.
  auto* field = world.find("NicknameInput")->getComponent<engine::InputField>();
  ASSERT_TRUE(tapElement(world, *field));
  // One frame lets the field take the focus from the tap, since the text typed next goes to the
  // focused field.
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(field->isFocused());
  // The line break ends the editing and isn't part of the stored name.
  engine::Input::of(world).typeText("Medic\n");
  ASSERT_TRUE(engine::stepUntil(world, [&] { return world.settings().getString("Nickname") == "Medic"; }));
  EXPECT_FALSE(world.settings().hasKey("n"));

  // Play searches a room of the first server-list entry.
  ASSERT_TRUE(tapElement(world, *lobby->PlayButton));
  auto& net = engine::net::NetworkClient::attach(world);
  ASSERT_TRUE(engine::stepUntil(world, [&] { return net.currentRoom() != nullptr; }));
  // The same room and limit as for a tap on the first entry itself.
  EXPECT_EQ(net.currentRoom()->name(), "ffa dm 11");
  EXPECT_EQ(net.currentRoom()->maxPlayers(), 10);
}

}  // namespace
}  // namespace game::test

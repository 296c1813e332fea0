// A new player's first evening, over the real room server: it names itself in the setup scene,
// plays a match, returns to the menu with points, collects them and rises a level, buys a skin,
// selects it, and the other players see that skin on its body in the next match.

#include <string>

#include "engine/media/render/Material.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "game/common/ProfileKeys.h"
#include "game/match/GameManager.h"
#include "game/match/NetworkPlayer.h"
#include "game/menu/Ship.h"
#include "game/rooms/NetworkLobby.h"
#include "game/rooms/NetworkRoom.h"
#include "game/scenes/MenuLobby.h"
#include "game/scenes/MenuProfile.h"
#include "game/scenes/SetupScene.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {
namespace {

class Journey : public GameTest {
 protected:
  Client& newcomer(const std::string& name) {
    clients_.push_back(std::make_unique<Client>(gameCatalog(), address(), name, 77));
    Client& c = *clients_.back();
    c.in([&] { c.world.loadSceneNow(kSetupScene); });
    return c;
  }
  void TearDown() override {
    GameTest::TearDown();
    engine::log::setEnabled(true);  // the setup scene switched it off
  }

  // Taps the named button in the client's world, then runs the frame that delivers the tap.
  void tap(Client& c, const std::string& name) {
    const bool tapped = c.in([&] {
      engine::Canvas::forceUpdateCanvases(c.world);
      engine::GameObject* o = c.world.find(name);
      engine::Button* b = o ? o->getComponent<engine::Button>() : nullptr;
      return b && tapButton(c.world, *b);
    });
    ASSERT_TRUE(tapped) << name;
    frames(1);
  }
  std::string text(Client& c, const std::string& name) {
    return c.in([&] {
      engine::GameObject* o = c.world.find(name);
      return o ? o->getComponent<engine::Text>()->text() : std::string("(hidden)");
    });
  }
  bool lobbyReady(Client& c) {
    return c.in([&] {
      NetworkLobby* lobby = NetworkLobby::Instance();
      return c.world.activeScene() == kMenuScene && lobby && lobby->Connected && !lobby->VersionCheckRunning &&
             !lobby->searching() && !lobby->ConnectingOverlay->activeSelf() && !c.net.inRoom();
    });
  }
  // From the menu into the match through the server list's first entry, as a player taps it.
  bool play(Client& c) {
    if (!until([&] { return lobbyReady(c); })) return false;
    if (!c.in([&] { return pressFirstServerEntry(c.world); })) return false;
    return until([&] { return inGameWithBody(c); });
  }
  Ship& shop(Client& c) {
    return *c.in([&] { return c.world.findAll<Ship>(true).front(); });
  }
  std::string worn(NetworkPlayer* body) {
    return body && !body->BodyRenderers.empty() && body->BodyRenderers[0]
               ? body->BodyRenderers[0]->sharedMaterial()->name()
               : std::string();
  }
};

TEST_F(Journey, ANewPlayerNamesItselfEarnsRisesBuysAndIsSeenInItsSkin) {
  Client& alice = newcomer("alice-world");
  Client& bob = addClient("Bob");

  // The setup scene asks for a name; Alice types hers and confirms.
  SetupPlayer typing{"Alice"};
  ASSERT_TRUE(until([&] {
    alice.in([&] { typing.drive(alice.world); });
    return alice.world.activeScene() == kMenuScene;
  }));
  engine::Settings& profile = alice.world.settings();
  EXPECT_EQ(profile.getString(keys::kNickname), "Alice");
  EXPECT_EQ(profile.getInt(keys::kLevel), 1);
  frames(1);
  EXPECT_EQ(text(alice, "NameText"), "Alice");
  EXPECT_EQ(text(alice, "IdText"), profile.getString(keys::kPlayerId));
  EXPECT_EQ(text(alice, "LevelText"), "Level 1");

  // The first match: both join the first entry's room; Alice's hits earn points.
  ASSERT_TRUE(play(alice));
  ASSERT_TRUE(play(bob));
  ASSERT_TRUE(until([&] { return bodyOf(bob, alice) && bodyOf(alice, bob); }));
  EXPECT_EQ(alice.net.currentRoom()->name(), "ffa dm 11");
  EXPECT_EQ(bob.net.currentRoom()->name(), "ffa dm 11");
  EXPECT_EQ(alice.net.localPlayer()->nickname, "[1] Alice");
  alice.in([] { NetworkRoom::Instance()->MatchPoints += 1150; });  // as her gun adds its damage
  alice.in([] { GameManager::Instance()->Leave(); });
  ASSERT_TRUE(until([&] { return alice.world.activeScene() == kMenuScene && !alice.net.inRoom(); }));
  frames(1);

  // Back in the menu the points are offered and collected: 1150 experience rise level 1.
  EXPECT_EQ(profile.getInt(keys::kMatchPoints), 1150);
  EXPECT_EQ(text(alice, "RewardExpText"), "+1150 Exp");
  EXPECT_EQ(text(alice, "RewardShardsText"), "+143 Shards");
  tap(alice, kCollectButtonName);
  EXPECT_EQ(profile.getInt(keys::kMatchPoints), 0);
  EXPECT_EQ(profile.getInt(keys::kLevel), 2);
  EXPECT_EQ(profile.getInt(keys::kExperience), 50);
  EXPECT_EQ(profile.getInt(keys::kShards), 143);
  EXPECT_EQ(text(alice, "LevelText"), "Level 2");
  EXPECT_EQ(text(alice, "ShardsText"), "143 Shards");

  // The skin shop: skin 2 for 100 Shards, then a free one, then skin 2 again, now owned.
  tap(alice, kShopButtonName);
  tap(alice, "SkinShopEntry");
  tap(alice, "NextSkinButton");
  tap(alice, "NextSkinButton");
  EXPECT_EQ(text(alice, "SkinLabel"), "Skin2 - 100 Shards");
  tap(alice, "SkinActionButton");
  tap(alice, "ConfirmButton");
  EXPECT_EQ(profile.getInt(keys::kShards), 43);
  EXPECT_EQ(profile.getInt(keys::kSkin), 2);
  tap(alice, "PreviousSkinButton");
  tap(alice, "SkinActionButton");
  EXPECT_EQ(profile.getInt(keys::kSkin), 1);
  tap(alice, "NextSkinButton");
  EXPECT_EQ(shop(alice).ActionLabel->text(), "Select");
  tap(alice, "SkinActionButton");
  EXPECT_EQ(profile.getInt(keys::kSkin), 2);
  EXPECT_EQ(profile.getString(keys::kOwnedSkins), "|2");
  tap(alice, "ShopBackButton");
  tap(alice, "ShopBackButton");
  frames(60);  // the balance check after the purchase passes
  ASSERT_EQ(alice.world.activeScene(), kMenuScene);
  EXPECT_EQ(profile.getString(keys::kNickname), "Alice");

  // The next match: Bob, still in the room, and Carol, who joins later, see Alice in skin 2.
  ASSERT_TRUE(play(alice));
  EXPECT_EQ(alice.net.localPlayer()->nickname, "[2] Alice");
  Client& carol = addClient("Carol");
  ASSERT_TRUE(play(carol));
  ASSERT_TRUE(until([&] { return worn(bodyOf(bob, alice)) == "Skin2" && worn(bodyOf(carol, alice)) == "Skin2"; }))
      << worn(bodyOf(bob, alice)) << " / " << worn(bodyOf(carol, alice));
  for (auto& r : localBody(alice)->OwnSkinRenderers) EXPECT_EQ(r->sharedMaterial()->name(), "Skin2");
  EXPECT_EQ(worn(bodyOf(carol, bob)), worn(bodyOf(alice, bob))) << "Bob wears his own look";
}

}  // namespace
}  // namespace game::test

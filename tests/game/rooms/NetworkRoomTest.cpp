// The room manager against the real server: from joining into the match and back to the menu,
// the chat lines for players entering and leaving, the weapon re-send, and the kick.

#include <gtest/gtest.h>

#include "engine/media/ui/Graphic.h"
#include "game/rooms/CloudRegion.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {
namespace {

// A copy of one chat line, which stays usable after the client's scene has changed.
struct Line {
  std::string text;
  engine::Color color;
};

// Without a chat, as in the menu, the result is empty, so the function can be polled before the
// game scene has loaded. Null entries and lines without a text component are skipped.
std::vector<Line> chatLines(Client& c) {
  return c.in([] {
    std::vector<Line> out;
    if (ChatMaster* chat = ChatMaster::Instance())
      for (auto& l : chat->lines())
        if (l)
          if (auto* t = l->getComponentInChildren<engine::Text>(true)) out.push_back({t->text(), t->color});
    return out;
  });
}

// Compares the whole text, so a line that merely contains the wanted one doesn't count.
bool hasLine(Client& c, const std::string& text) {
  for (auto& l : chatLines(c))
    if (l.text == text) return true;
  return false;
}

// Counts over the client's whole audio log. Nothing here clears the log, so an expected 1 means
// once since the client was made.
int clipPlays(Client& c, const std::string& clip) {
  int n = 0;
  for (auto& p : c.audio->log()) n += p.clip == clip ? 1 : 0;
  return n;
}

NetworkRoom* roomOf(Client& c) { return c.in([] { return NetworkRoom::Instance(); }); }
// The lambda spells out int& because a deduced return type would drop the reference, and the tests
// assign the region through this result.
int& regionOf(Client& c) { return c.in([]() -> int& { return CloudRegion(); }); }

class NetworkRoomTest : public GameTest {
 protected:
  // The default for reading the stored points, so that a missing key can be told from a stored
  // value, zero included.
  static constexpr int kNone = -12345;
  // The client is back in the menu with a fresh room manager.
  bool backInMenu(Client& c) {
    // The active scene alone isn't enough, because a room manager survives scene loads. InGame
    // being off and the points being zero tell the fresh manager from one that still carries a
    // match.
    return c.in([&] {
      NetworkRoom* r = NetworkRoom::Instance();
      return c.world.activeScene() == kMenuScene && r && !r->InGame && r->MatchPoints == 0;
    });
  }
  // Steps until the match has ended on `c`, then checks that the leaving overlay is shown in
  // that very frame, before the menu replaces the game scene.
  bool endsWithOverlay(Client& c) {
    // The end of the match is recognised by a change of the stored points, so the match must score
    // something other than what is stored: 5 points over a stored 5 would never be noticed. Call
    // this before stepping past the end.
    const int before = c.world.settings().getInt(keys::kMatchPoints, kNone);
    if (!until([&] { return c.world.settings().getInt(keys::kMatchPoints, kNone) != before; })) return false;
    // No frame is stepped between the wait above and this read; a later look might find the menu
    // already loaded and the game manager gone.
    const bool shown = c.in([] {
      GameManager* m = GameManager::Instance();
      return m && m->LeavingOverlay && m->LeavingOverlay->activeSelf();
    });
    EXPECT_TRUE(shown) << "the leaving overlay";
    return until([&] { return backInMenu(c); });
  }
};

const engine::Color kYellow = ChatMaster::kNoticeColor;
const engine::Color kRed = ChatMaster::kAlertColor;

TEST_F(NetworkRoomTest, JoiningLoadsTheGameSceneAndSpawnsTheLocalBody) {
  Client& alice = addClient("Alice");
  NetworkRoom* room = roomOf(alice);
  ASSERT_NE(room, nullptr);
  EXPECT_FALSE(room->InGame);
  EXPECT_EQ(room->MenuSceneIndex, kMenuScene);
  ASSERT_TRUE(enterRoom(alice));
  // The pointer was taken before the join, so equality means that the very same object outlived
  // the change of scene.
  EXPECT_EQ(roomOf(alice), room) << "the room manager survives the load";
  EXPECT_TRUE(room->InGame);
  EXPECT_EQ(alice.world.activeScene(), kArenaScene);
  EXPECT_EQ(alice.net.keepAliveInBackground(), 10.0f);
  EXPECT_NE(localBody(alice), nullptr);
  EXPECT_TRUE(alice.in([] { return GameManager::Instance()->Spawned; }));
}

TEST_F(NetworkRoomTest, ASecondRoomManagerDestroysItselfAndTheFirstKeepsItsState) {
  Client& alice = addClient("Alice");
  ASSERT_TRUE(enterRoom(alice));
  NetworkRoom* first = roomOf(alice);
  // A mark to recognise the first manager's state by.
  first->MatchPoints = 42;
  // The menu scene brings another room manager; the game scene index stays unmatched.
  alice.in([&] { alice.world.loadScene(kMenuScene); });
  // A few frames for the scene to load and the second manager to remove itself.
  frames(3);
  EXPECT_EQ(roomOf(alice), first);
  EXPECT_EQ(alice.in([&] { return alice.world.findAll<NetworkRoom>(true).size(); }), 1u);
  EXPECT_TRUE(first->InGame);
  EXPECT_EQ(first->MatchPoints, 42);
  EXPECT_EQ(first->GameSceneIndex, kArenaScene);
}

TEST_F(NetworkRoomTest, AnotherSceneThanTheGameSceneSpawnsNothing) {
  Client& alice = addClient("Alice");
  // The manager compares a loaded scene with this index. The arena does load below, but it doesn't
  // match 7, so no match begins.
  roomOf(alice)->GameSceneIndex = 7;
  alice.in([&] { alice.world.loadScene(kArenaScene); });
  frames(3);
  EXPECT_EQ(alice.world.activeScene(), kArenaScene);
  EXPECT_FALSE(roomOf(alice)->InGame);
  EXPECT_FALSE(alice.in([] { return GameManager::Instance()->Spawned; }));
}

TEST_F(NetworkRoomTest, LeavingBeforeTheGameSceneHasLoadedStoresNothing) {
  Client& alice = addClient("Alice");
  NetworkRoom* room = roomOf(alice);
  room->GameSceneIndex = 9;  // a scene that never loads
  // Points that would show up in the settings if this leave were taken for the end of a match.
  room->MatchPoints = 5;
  ASSERT_TRUE(connect(alice));
  ASSERT_TRUE(alice.in([&] { return alice.net.createRoom("r", {true, true, 4, true}); }));
  ASSERT_TRUE(until([&] { return alice.net.inRoom(); }));
  alice.in([&] { alice.net.leaveRoom(true); });
  ASSERT_TRUE(until([&] { return !alice.net.inRoom(); }));
  frames(3);
  EXPECT_FALSE(alice.world.settings().hasKey(keys::kMatchPoints));
  EXPECT_EQ(alice.world.activeScene(), kMenuScene);
  EXPECT_EQ(roomOf(alice), room);
}

TEST_F(NetworkRoomTest, LeavingStoresThePointsShowsTheOverlayAndReturnsToTheMenu) {
  Client& alice = addClient("Alice");
  // An older total that tells replacing from adding: 37 is expected, while adding would give 537.
  alice.world.settings().setInt(keys::kMatchPoints, 500);
  regionOf(alice) = 4;
  ASSERT_TRUE(enterRoom(alice));
  roomOf(alice)->MatchPoints = 37;
  alice.in([] { GameManager::Instance()->Leave(); });
  // The wait stops in the frame that stores the points, which is when the overlay has to be
  // visible.
  ASSERT_TRUE(until([&] { return alice.world.settings().getInt(keys::kMatchPoints) != 500; }));
  EXPECT_EQ(alice.world.settings().getInt(keys::kMatchPoints), 37) << "replaced, not added";
  EXPECT_TRUE(alice.in([] { return GameManager::Instance()->LeavingOverlay->activeSelf(); }));
  EXPECT_TRUE(until([&] { return backInMenu(alice); }));
  EXPECT_EQ(regionOf(alice), 4) << "a leave keeps the region";

  // A second match overwrites the first one's uncollected points.
  exists_ = false;
  // exists_ was cleared first because the first room is gone, so this call has to make a room
  // instead of joining one.
  ASSERT_TRUE(enterRoom(alice, "second"));
  // Lower than the stored 37, so the result shows that the last match counts and not the best one.
  // It also gives endsWithOverlay the change it waits for.
  roomOf(alice)->MatchPoints = 5;
  alice.in([] { GameManager::Instance()->Leave(); });
  ASSERT_TRUE(endsWithOverlay(alice));
  EXPECT_EQ(alice.world.settings().getInt(keys::kMatchPoints), 5);
}

// The counterpart of a wanted leave: the points are stored and the overlay shown in the same way,
// but the region falls back from 3 to 0.
TEST_F(NetworkRoomTest, ADroppedConnectionEndsTheMatchAndResetsTheRegion) {
  Client& alice = addClient("Alice");
  regionOf(alice) = 3;
  ASSERT_TRUE(enterRoom(alice));
  roomOf(alice)->MatchPoints = 12;
  server_->stop();
  ASSERT_TRUE(endsWithOverlay(alice));
  EXPECT_EQ(alice.world.settings().getInt(keys::kMatchPoints), 12);
  EXPECT_EQ(regionOf(alice), 0);
}

// With no match running, a disconnect must neither reset the region nor write any points, and the
// same manager stays in place.
TEST_F(NetworkRoomTest, ADisconnectInTheMenuLeavesTheRegionAlone) {
  Client& alice = addClient("Alice");
  regionOf(alice) = 3;
  ASSERT_TRUE(connect(alice));
  NetworkRoom* room = roomOf(alice);
  alice.in([&] { alice.net.disconnect(); });
  frames(3);
  EXPECT_EQ(regionOf(alice), 3);
  EXPECT_FALSE(alice.world.settings().hasKey(keys::kMatchPoints));
  EXPECT_EQ(roomOf(alice), room);
}

TEST_F(NetworkRoomTest, ALeaveAndADisconnectOfOneLossEndTheMatchOnce) {
  Client& alice = addClient("Alice");
  regionOf(alice) = 2;
  ASSERT_TRUE(enterRoom(alice));
  NetworkRoom* room = roomOf(alice);
  room->MatchPoints = 9;
  int menuLoads = 0;
  // The comparison adds 1 for each load of the menu scene, so a second return to the menu would be
  // counted.
  alice.world.sceneLoaded().connect([&](int index) { menuLoads += index == kMenuScene; });
  alice.in([&] {
    // Both callbacks are called directly, with no frame in between, as when one loss is reported
    // twice.
    room->onLeftRoom();
    // A marker written over the stored 9. If the second callback ended the match again, it would
    // replace the -1.
    alice.world.settings().setInt(keys::kMatchPoints, -1);
    room->onDisconnected(engine::net::kTimedOut);
  });
  EXPECT_EQ(alice.world.settings().getInt(keys::kMatchPoints), -1) << "the second end stored nothing";
  // A dropped connection during a match resets the region to 0, so the 2 shows that the disconnect
  // found no match to end.
  EXPECT_EQ(regionOf(alice), 2) << "the match had already ended by the leave";
  EXPECT_TRUE(until([&] { return backInMenu(alice); }));
  frames(3);
  EXPECT_EQ(menuLoads, 1);
}

TEST_F(NetworkRoomTest, PlayersEnteringAndLeavingMakeYellowLines) {
  Client& alice = addClient("Alice");
  // The 12 is the number that appears in brackets in Bob's chat lines.
  Client& bob = addClient("Bob", 0, 12);
  ASSERT_TRUE(enterRoom(alice));
  ASSERT_TRUE(enterRoom(bob));
  ASSERT_TRUE(until([&] { return hasLine(alice, "[12] Bob connected"); }));
  auto lines = chatLines(alice);
  // Exactly one line: Alice's own entering made none.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].color, kYellow);
  EXPECT_EQ(clipPlays(alice, "Notice"), 1);
  EXPECT_TRUE(chatLines(bob).empty()) << "the newcomer hears of nobody, itself included";

  bob.in([] { GameManager::Instance()->Leave(); });
  ASSERT_TRUE(until([&] { return hasLine(alice, "[12] Bob disconnected"); }));
  lines = chatLines(alice);
  // The first line is still there, so the new one is at index 1.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].color, kYellow);
  EXPECT_EQ(clipPlays(alice, "Disconnect"), 1);
  EXPECT_TRUE(roomOf(alice)->InGame) << "another player's leave does not end the match";
}

TEST_F(NetworkRoomTest, APlayerEnteringWhileTheGameSceneIsAbsentIsSkipped) {
  Client& alice = addClient("Alice");
  // The index matches no scene that loads, so Alice sits in the room while her menu stays up.
  roomOf(alice)->GameSceneIndex = 9;  // no match manager, no body, no chat
  ASSERT_TRUE(connect(alice));
  ASSERT_TRUE(alice.in([&] { return alice.net.createRoom("ffa dm 1", {true, true, 8, true}); }));
  ASSERT_TRUE(until([&] { return alice.net.inRoom(); }));
  exists_ = true;
  Client& bob = addClient("Bob");
  // Alice made the room by hand, so exists_ had to be set for Bob to join it instead of making his
  // own.
  ASSERT_TRUE(enterRoom(bob));
  // Time for Alice to hear of Bob; her client has to get through that without a chat to write to.
  frames(10);
  EXPECT_TRUE(alice.net.inRoom());
  EXPECT_EQ(alice.net.currentRoom()->playerCount(), 2);

}

TEST_F(NetworkRoomTest, APlayerEnteringWithoutALocalBodyStillMakesTheLine) {
  Client& alice = addClient("Alice");
  ASSERT_TRUE(enterRoom(alice));
  // Takes away the body that Alice's client spawned while the match goes on. The frames after it
  // let the removal take effect.
  alice.in([&] { alice.world.destroy(*GameManager::Instance()->PlayerObject); });
  frames(2);
  Client& bob = addClient("Bob");
  ASSERT_TRUE(enterRoom(bob));
  EXPECT_TRUE(until([&] { return hasLine(alice, "[3] Bob connected"); }));
}

TEST_F(NetworkRoomTest, AKickTellsTheOthersInRedAndReturnsTheKickedPlayerWithItsPoints) {
  Client& alice = addClient("Alice");
  Client& bob = addClient("Bob");
  ASSERT_TRUE(enterRoom(alice));
  ASSERT_TRUE(enterRoom(bob));
  ASSERT_TRUE(until([&] { return hasLine(alice, "[3] Bob connected"); }));
  roomOf(alice)->MatchPoints = 21;
  alice.in([] {
    // Three kicks in one go, before any frame can carry out the first.
    for (int i = 0; i < 3; ++i) NetworkRoom::Instance()->KickForCheating();
  });
  // No points were stored before, so the key's appearance marks the end of the match. Alice's chat
  // is read right after it, before the menu replaces the scene.
  ASSERT_TRUE(until([&] { return alice.world.settings().hasKey(keys::kMatchPoints); }));
  for (auto& l : chatLines(alice)) EXPECT_EQ(l.text.find("kicked"), std::string::npos) << l.text;
  ASSERT_TRUE(until([&] { return backInMenu(alice); }));
  EXPECT_EQ(alice.world.settings().getInt(keys::kMatchPoints), 21);

  // Counting waits until Alice's leaving has reached Bob; earlier, a kick line could still be on
  // its way.
  ASSERT_TRUE(until([&] { return hasLine(bob, "[3] Alice disconnected"); }));
  int kicks = 0;
  for (auto& l : chatLines(bob))
    if (l.text == "[3] Alice has been kicked for cheating") {
      ++kicks;
      EXPECT_EQ(l.color, kRed);
    }
  EXPECT_EQ(kicks, 1) << "several kicks end the match once";
  EXPECT_EQ(clipPlays(bob, "Alert"), 1);
}

// With nobody else in the room to hear of the kick, the leave, the overlay and the stored points
// still have to follow.
TEST_F(NetworkRoomTest, AKickAloneInTheRoomStillLeavesAndStoresThePoints) {
  Client& alice = addClient("Alice");
  ASSERT_TRUE(enterRoom(alice));
  roomOf(alice)->MatchPoints = 8;
  alice.in([] { NetworkRoom::Instance()->KickForCheating(); });
  ASSERT_TRUE(endsWithOverlay(alice));
  EXPECT_EQ(alice.world.settings().getInt(keys::kMatchPoints), 8);
  EXPECT_FALSE(alice.net.inRoom());
}

TEST_F(NetworkRoomTest, ADisabledRoomManagerHearsNothing) {
  Client& alice = addClient("Alice");
  NetworkRoom* room = roomOf(alice);
  // Disabled before the connection is made, so it misses the joined callback that would load the
  // game scene.
  alice.in([&] { room->setEnabled(false); });
  ASSERT_TRUE(connect(alice));
  ASSERT_TRUE(alice.in([&] { return alice.net.createRoom("quiet", {true, true, 4, true}); }));
  ASSERT_TRUE(until([&] { return alice.net.inRoom(); }));
  frames(5);
  EXPECT_EQ(alice.world.activeScene(), kMenuScene) << "no game scene without the joined callback";

  // Enabled again it hears the next room.
  alice.in([&] {
    // Enabled before the old room is left, so the manager is listening again well before the next
    // join.
    room->setEnabled(true);
    alice.net.leaveRoom(true);
  });
  // Out of the old room isn't enough: the next room can be made only while the client is
  // connected.
  ASSERT_TRUE(until([&] { return !alice.net.inRoom() && alice.net.isConnected(); }));
  exists_ = false;
  EXPECT_TRUE(enterRoom(alice, "loud"));
}

}  // namespace
}  // namespace game::test

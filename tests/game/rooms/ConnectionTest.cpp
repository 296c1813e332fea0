// The lobby's connection: the overlay, ping, the causes of a disconnect and their retries, the
// user limit of a real server, the room list and its player count, and the region switch.

#include "LobbyFixture.h"
#include "game/rooms/NetworkRoom.h"
#include "game/rooms/RetryDelay.h"

namespace game::test {
namespace {

// Differences between consecutive times.
std::vector<double> gaps(const std::vector<double>& times) {
  std::vector<double> out;
  for (std::size_t i = 1; i < times.size(); ++i) out.push_back(times[i] - times[i - 1]);
  return out;
}

void expectGaps(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  ASSERT_GE(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "retry " << i;
}

TEST(RetryDelay, DoublesFromOneSecondUpToThirtyAndStartsAgainAfterASuccess) {
  RetryDelay now, late;
  std::vector<double> fromNow, fromLate;
  for (int i = 0; i < 8; ++i) {
    fromNow.push_back(now.next(0));
    fromLate.push_back(late.next(1));
  }
  EXPECT_EQ(fromNow, (std::vector<double>{0, 1, 2, 4, 8, 16, 30, 30}));
  EXPECT_EQ(fromLate, (std::vector<double>{1, 2, 4, 8, 16, 30, 30, 30}));
  late.reset();
  EXPECT_EQ(late.next(1), 1);
}

TEST_F(LobbyTest, OverlayAndPingFollowTheConnection) {
  startServer();
  LobbyClient& c = addClient();
  EXPECT_TRUE(c.overlay());
  EXPECT_FALSE(c.region(0)) << "the selected region's button";
  for (int i = 1; i < 7; ++i) EXPECT_TRUE(c.region(i));
  bool pingBeforeConnected = false;
  ASSERT_TRUE(until([&] {
    if (!c.lobby().Connected && !c.ping().empty()) pingBeforeConnected = true;
    return c.lobby().Connected;
  }));
  EXPECT_FALSE(pingBeforeConnected);
  ASSERT_TRUE(until([&] { return !c.ping().empty(); }));
  EXPECT_EQ(c.ping(), std::to_string(c.net.ping()) + " ping");
  ASSERT_TRUE(until([&] { return !c.lobby().VersionCheckRunning; }));
  EXPECT_FALSE(c.overlay());
  EXPECT_TRUE(c.net.inLobby());

  // Our own disconnect: the overlay, an empty ping, and no reconnect.
  c.net.disconnect();
  ASSERT_TRUE(until([&] { return c.journal->count("disconnected 0") == 1; }));
  run(0.1);
  EXPECT_EQ(c.ping(), "");
  EXPECT_TRUE(c.overlay());
  run(5);
  EXPECT_FALSE(c.net.isConnected());
  EXPECT_EQ(c.journal->count("connected"), 1);
}

TEST_F(LobbyTest, FailuresOfOtherCausesRetryAtOnceThenBackOff) {
  // An address that can never be used: every attempt fails with cause 1 in the next frame.
  LobbyClient& c = addClient(3, "tester", "127.0.0.1:no-port");
  ASSERT_TRUE(until([&] { return c.journal->count("disconnected 1") >= 9; }, 0.1f));
  // The first failure reconnects at once; then 1, 2, 4, ... seconds, at most 30.
  expectGaps(gaps(c.journal->timesOf("disconnected 1")), {0, 1, 2, 4, 8, 16, 30, 30}, 0.15);
  EXPECT_TRUE(c.overlay());
  EXPECT_LE(c.lobby().runningRoutines("LobbyReconnectRoutine"), 1);
}

TEST_F(LobbyTest, TheUserLimitOfARealServer) {
  LobbyClient& occupant = occupyTheOnlyPlace();
  ASSERT_FALSE(HasFailure());
  const std::uint16_t port = server->port();

  LobbyClient& c = addClient();
  int most = 0;
  ASSERT_TRUE(until([&] {
    most = std::max(most, c.lobby().runningRoutines("LobbyReconnectRoutine"));
    return c.journal->count("disconnected 12") >= 4;
  }));
  EXPECT_FALSE(c.overlay());
  EXPECT_EQ(c.players(), "20/20 players");
  EXPECT_FALSE(c.play());
  EXPECT_TRUE(c.lobby().AtPlayerLimit);
  EXPECT_EQ(most, 1) << "only one reconnect waits at a time";
  // Each gap also holds the difference of two connection round trips.
  expectGaps(gaps(c.journal->timesOf("disconnected 12")), {1, 2, 4}, 0.5);

  // A place frees: the next reconnect gets in and the menu opens again.
  occupant.net.disconnect();
  ASSERT_TRUE(until([&] { return c.lobby().Connected; }));
  EXPECT_FALSE(c.lobby().AtPlayerLimit);
  EXPECT_TRUE(c.play());
  // The overlay stays while the version gate waits for its answer (the test clock can run
  // ahead of the wall clock that the fetch takes).
  ASSERT_TRUE(until([&] { return !c.lobby().VersionCheckRunning; }));
  EXPECT_FALSE(c.overlay());
  ASSERT_TRUE(until([&] { return c.players() == "0/20 players"; })) << "the room list of the region";

  // The service restarts: the drop starts a new row of failures, retried at once rather than
  // after the 16 s that would have followed the four refusals.
  server.reset();
  startServer(20, port);
  ASSERT_TRUE(until([&] { return c.journal->count("disconnected 3") == 1; }));
  const double dropped = c.journal->timesOf("disconnected 3").front();
  ASSERT_TRUE(until([&] { return c.journal->count("connected") == 2; }));
  EXPECT_LT(c.journal->timesOf("connected").back() - dropped, 4.0);
}

TEST_F(LobbyTest, AtTheLimitAnotherCauseRetriesAndKeepsTheOverlayHidden) {
  occupyTheOnlyPlace();
  ASSERT_FALSE(HasFailure());
  const std::uint16_t port = server->port();
  LobbyClient& c = addClient();
  c.net.settings().timeoutSeconds = 0.5;
  ASSERT_TRUE(until([&] { return c.lobby().AtPlayerLimit; }));

  // The service goes away: the next attempt cannot reach it.
  server.reset();
  ASSERT_TRUE(until([&] { return c.journal->count("disconnected 1") >= 1; }));
  EXPECT_FALSE(c.overlay());
  EXPECT_TRUE(c.lobby().AtPlayerLimit);
  EXPECT_EQ(c.players(), "20/20 players");

  // It comes back with room: the retries find it.
  startServer(20, port);
  ASSERT_TRUE(until([&] { return c.lobby().Connected; }, 0.1f));
  EXPECT_FALSE(c.lobby().AtPlayerLimit);
  EXPECT_TRUE(c.play());
}

TEST_F(LobbyTest, ADropReconnectsToTheSelectedRegion) {
  startServer();
  const std::uint16_t port = server->port();
  LobbyClient& c = addClient();
  c.net.settings().timeoutSeconds = 0.5;
  ASSERT_TRUE(connected(c));
  c.in([&] { c.lobby().SwitchRegion(3); });
  ASSERT_TRUE(connected(c));
  EXPECT_EQ(c.net.region(), "tr");
  // The version gate's answer hides the overlay whenever it comes, so it comes before the drop.
  ASSERT_TRUE(until([&] { return !c.lobby().VersionCheckRunning; }));

  server.reset();
  ASSERT_TRUE(until([&] { return c.journal->count("disconnected 3") == 1; }));
  EXPECT_TRUE(c.overlay());
  EXPECT_TRUE(c.lobby().RoomCache.empty());
  startServer(20, port);
  ASSERT_TRUE(until([&] { return c.lobby().Connected; }, 0.1f));
  EXPECT_EQ(c.net.region(), "tr") << "not the stored settings' region";
  EXPECT_EQ(c.cloudRegion(), 3);
}

TEST_F(LobbyTest, BackFromAMatchTheMenuKnowsItIsConnected) {
  startServer();
  extraMenu = [](engine::World& w) {
    auto& room = w.createObject("NetworkRoom").addComponent<NetworkRoom>();
    room.MenuSceneIndex = kMenu;
  };
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  press(c, "duel ", 4, 3);
  ASSERT_TRUE(until([&] { return c.in([] { return NetworkRoom::Instance() && NetworkRoom::Instance()->InGame; }); }));
  c.net.leaveRoom();
  ASSERT_TRUE(until([&] { return c.world.activeScene() == kMenu && !c.net.inRoom(); }));
  EXPECT_TRUE(c.lobby().Connected) << "the client's connected callback came before this menu";
  EXPECT_FALSE(c.overlay());
  ASSERT_TRUE(until([&] { return !c.ping().empty() && c.players() == "0/20 players"; }));
  EXPECT_EQ(c.journal->count("disconnected 0"), 0);
}

TEST_F(LobbyTest, RoomListReportsKeepOneEntryPerRoom) {
  LobbyClient& c = addClient(3, "tester", "127.0.0.1:no-port");
  NetworkLobby& lobby = c.lobby();
  using engine::net::RoomInfo;
  struct Case {
    const char* what;
    std::vector<RoomInfo> report;
    std::vector<std::string> cache;  // name/players
    const char* text;
  } cases[] = {
      {"three rooms", {{"a", 10, 5}, {"b", 10, 12}, {"c", 10, 7}}, {"a/5", "b/12", "c/7"}, "24/20 players"},
      {"a later count replaces the earlier", {{"b", 10, 3}}, {"a/5", "c/7", "b/3"}, "15/20 players"},
      {"the same room twice in one report", {{"d", 4, 1}, {"d", 4, 2}}, {"a/5", "c/7", "b/3", "d/2"}, "17/20 players"},
      {"limit 0 removes", {{"a", 0, 0}}, {"c/7", "b/3", "d/2"}, "12/20 players"},
      {"limit 0 of an unknown room does nothing", {{"zz", 0, 9}}, {"c/7", "b/3", "d/2"}, "12/20 players"},
      {"an empty report", {}, {"c/7", "b/3", "d/2"}, "12/20 players"},
      {"a long report (the full list) follows the same rules",
       {{"e1", 10, 1}, {"e2", 10, 1}, {"e3", 10, 1}, {"e4", 10, 1}, {"e5", 10, 1}, {"e6", 10, 1}, {"e7", 10, 1},
        {"e8", 10, 1}, {"b", 10, 4}, {"c", 0, 0}, {"e1", 10, 2}, {"c", 0, 0}},
       {"d/2", "e2/1", "e3/1", "e4/1", "e5/1", "e6/1", "e7/1", "e8/1", "b/4", "e1/2"},
       "15/20 players"},
  };
  for (const Case& k : cases) {
    c.in([&] { lobby.onRoomListUpdate(k.report); });
    std::vector<std::string> cache;
    for (const RoomInfo& r : lobby.RoomCache) cache.push_back(r.name + "/" + std::to_string(r.playerCount));
    EXPECT_EQ(cache, k.cache) << k.what;
    EXPECT_EQ(c.players(), k.text) << k.what;
  }
  // Counts a hostile service sends cannot overflow the total.
  c.in([&] { lobby.onRoomListUpdate({{"x", 10, 2147483647}, {"y", 10, 2147483647}}); });
  EXPECT_EQ(lobby.PlayerTotal, 2147483647);
  // Nor grow the cache without end.
  std::vector<RoomInfo> flood;
  for (int i = 0; i < NetworkLobby::kMaxCachedRooms + 10; ++i) flood.push_back({"f" + std::to_string(i), 10, 1});
  c.in([&] { lobby.onRoomListUpdate(flood); });
  EXPECT_EQ(lobby.RoomCache.size(), static_cast<std::size_t>(NetworkLobby::kMaxCachedRooms));
}

TEST_F(LobbyTest, PlayerCountOfTheRegionFromARealServer) {
  startServer();
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  ASSERT_TRUE(until([&] { return c.players() == "0/20 players"; }));
  LobbyClient& a = addBareClient();
  LobbyClient& b = addBareClient();
  LobbyClient& b2 = addBareClient();
  holdRoom(a, "one", 4);
  holdRoom(b, "two", 4);
  ASSERT_TRUE(b2.net.connectUsingSettings());
  ASSERT_TRUE(until([&] { return b2.net.isConnected(); }));
  ASSERT_TRUE(b2.net.joinRoom("two"));
  ASSERT_TRUE(until([&] { return c.players() == "3/20 players"; }));
  a.net.leaveRoom();  // room "one" empties and goes
  ASSERT_TRUE(until([&] { return c.players() == "2/20 players"; }));
  EXPECT_EQ(c.lobby().RoomCache.size(), 1u);

  // A disconnect empties the cache: no room of the old connection is kept.
  c.net.disconnect();
  ASSERT_TRUE(until([&] { return c.lobby().RoomCache.empty(); }));
  EXPECT_EQ(c.lobby().PlayerTotal, 0);
}

TEST_F(LobbyTest, SwitchingRegions) {
  startServer();
  holdRoom(addBareClient(), "here", 4);
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  ASSERT_TRUE(until([&] { return c.players() == "1/20 players"; }));
  // The gate's answer hides the overlay whenever it comes, so it comes before the switch.
  ASSERT_TRUE(until([&] { return !c.lobby().VersionCheckRunning; }));

  c.in([&] { c.lobby().SwitchRegion(3); });
  EXPECT_FALSE(c.region(3));
  EXPECT_TRUE(c.region(0));
  EXPECT_EQ(c.cloudRegion(), 3);
  EXPECT_TRUE(c.lobby().RoomCache.empty());
  EXPECT_EQ(c.players(), "0/20 players");
  EXPECT_TRUE(c.overlay());
  ASSERT_TRUE(connected(c));
  EXPECT_EQ(c.net.region(), "tr");
  EXPECT_FALSE(c.overlay());

  // Rooms of the new region count; the old region's do not.
  LobbyClient& tr = addBareClient();
  ASSERT_TRUE(tr.net.connectToRegion("tr"));
  ASSERT_TRUE(until([&] { return tr.net.isConnected(); }));
  ASSERT_TRUE(tr.net.createRoom("there", {true, true, 4, true}));
  ASSERT_TRUE(until([&] { return c.players() == "1/20 players"; }));
  ASSERT_EQ(c.lobby().RoomCache.size(), 1u);
  EXPECT_EQ(c.lobby().RoomCache[0].name, "there");

  // Indices outside the table change nothing.
  const std::size_t events = c.journal->events.size();
  for (int bad : {-1, 7, 1000}) c.in([&] { c.lobby().SwitchRegion(bad); });
  run(0.5);
  EXPECT_EQ(c.journal->events.size(), events);
  EXPECT_TRUE(c.net.isConnected());
  EXPECT_EQ(c.cloudRegion(), 3);

  // The next menu visit keeps the region, does not connect again and leaves the overlay alone.
  c.enterMenu();
  EXPECT_FALSE(c.region(3));
  EXPECT_TRUE(c.region(0));
  EXPECT_FALSE(c.overlay());
  run(0.5);
  EXPECT_EQ(c.journal->events.size(), events);
}

TEST_F(LobbyTest, ASwitchAtTheLimitStopsTheReconnectsOnly) {
  occupyTheOnlyPlace();
  ASSERT_FALSE(HasFailure());
  site.hold("/version", true);
  LobbyClient& c = addClient();
  ASSERT_TRUE(until([&] { return c.lobby().AtPlayerLimit && c.lobby().runningRoutines("LobbyReconnectRoutine") == 1; }));
  press(c, "duel ", 4, 3);  // refused: not connected
  ASSERT_EQ(c.lobby().runningRoutines("ServerFullRoutine"), 1);
  ASSERT_TRUE(c.lobby().VersionCheckRunning);

  c.in([&] { c.lobby().SwitchRegion(2); });
  EXPECT_EQ(c.lobby().runningRoutines("LobbyReconnectRoutine"), 0);
  EXPECT_EQ(c.lobby().runningRoutines("VersionCheckRoutine"), 1);
  EXPECT_EQ(c.lobby().runningRoutines("ServerFullRoutine"), 1);
  EXPECT_FALSE(c.lobby().AtPlayerLimit);
  EXPECT_TRUE(c.play());
  EXPECT_TRUE(c.overlay());

  // The gate and the notice finish as they would have.
  site.hold("/version", false);
  ASSERT_TRUE(until([&] { return !c.lobby().VersionCheckRunning; }));
  ASSERT_TRUE(until([&] { return !c.searching(); }));
}

}  // namespace
}  // namespace game::test

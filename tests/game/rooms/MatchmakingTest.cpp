// The room search of a server-list entry: the walk over numbered rooms, full servers, the
// nickname and the prefix of high levels, and the rules that keep a search from hanging.

#include <regex>

#include "LobbyFixture.h"
#include "engine/core/Methods.h"
#include "game/rooms/NetworkRoom.h"
#include "game/rooms/Server.h"

namespace game::test {
namespace {

constexpr const char* kFull = "Server is full or not connected with master";

TEST_F(LobbyTest, WalkPastFullRoomsIntoTheFirstFreeNumber) {
  startServer();
  // Rooms "duel 1" and "duel 2" are full; "duel 3" does not exist yet.
  fillRooms("duel ", 2);
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  c.journal->events.clear();

  std::vector<std::string> statuses;
  c.journal->hook = [&](const std::string&) { statuses.push_back(c.status()); };
  press(c, "duel ", 4, 3);
  EXPECT_EQ(c.status(), "Searching room");
  EXPECT_TRUE(c.searching());
  ASSERT_TRUE(inRoom(c, "duel 3"));
  EXPECT_EQ(c.journal->events, (std::vector<std::string>{"join failed", "create failed", "join failed",
                                                         "create failed", "join failed", "joined"}));
  // The lobby speaks after the journal: each line shows the text of the step before.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Searching room", "Could not find any servers. Creating new...",
                                                "Searching room", "Could not find any servers. Creating new...",
                                                "Searching room", "Could not find any servers. Creating new..."}));
  EXPECT_EQ(c.status(), "Joined game: 0/4");
  EXPECT_EQ(c.net.currentRoom()->maxPlayers(), 4);
  EXPECT_TRUE(c.searching()) << "the panel stays until the game scene replaces the menu";

  // A second player joins the room the first one made and reads its count.
  LobbyClient& d = addClient();
  ASSERT_TRUE(connected(d));
  press(d, "duel ", 4, 3);
  ASSERT_TRUE(inRoom(d, "duel 3"));
  EXPECT_EQ(d.status(), "Joined game: 1/4");
}

TEST_F(LobbyTest, AllSlotsFullEndsWithTheNoticeAndALeaveTwoSecondsLater) {
  startServer();
  fillRooms("duel ", 2);
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  c.journal->events.clear();
  press(c, "duel ", 4, 2);
  ASSERT_TRUE(until([&] { return c.status() == kFull; }));
  EXPECT_EQ(c.journal->events,
            (std::vector<std::string>{"join failed", "create failed", "join failed", "create failed"}));
  const double shown = c.world.time().time;
  run(1.9);
  EXPECT_TRUE(c.searching());
  ASSERT_TRUE(until([&] { return !c.searching(); }));
  EXPECT_NEAR(c.world.time().time - shown, 2.0, 0.05);
  EXPECT_EQ(c.status(), kFull) << "the status keeps its last text";
  EXPECT_FALSE(c.net.inRoom());
  EXPECT_FALSE(c.lobby().searching());
}

TEST_F(LobbyTest, NoSlotsOrNoConnectionEndTheSearchAtOnce) {
  // Zero slots: "Searching room", then the notice in the same call, and no join request.
  startServer();
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  c.journal->events.clear();
  press(c, "duel ", 4, 0);
  EXPECT_EQ(c.status(), kFull);
  EXPECT_TRUE(c.searching());
  run(0.5);
  EXPECT_TRUE(c.journal->events.empty());

  // Still connecting: the client refuses the join request, so the walk stops at room 1.
  LobbyClient& early = addClient();
  ASSERT_FALSE(early.net.isConnected());
  press(early, "duel ", 4, 20);
  EXPECT_EQ(early.status(), kFull);
  EXPECT_EQ(early.lobby().RoomNumber, 1);
  ASSERT_TRUE(until([&] { return !early.searching(); }));
  EXPECT_FALSE(early.net.inRoom());
}

TEST_F(LobbyTest, HighLevelsUseTheFirstArenaPrefixWithTheEntrysOtherValues) {
  startServer();
  struct Case {
    int level;
    const char* room;
  } cases[] = {{123, "duel 1"}, {124, "ffa dm 11"}, {500, "ffa dm 11"}};
  for (const Case& k : cases) {
    LobbyClient& c = addClient(k.level);
    ASSERT_TRUE(connected(c));
    press(c, "duel ", 3, 5);
    ASSERT_TRUE(inRoom(c, k.room)) << k.level;
    EXPECT_EQ(c.net.currentRoom()->maxPlayers(), 3) << "the limit stays the entry's";
    EXPECT_EQ(c.lobby().RoomSlots, 5);
    EXPECT_EQ(c.lobby().GameSceneIndex, kGame);
    c.net.leaveRoom();
    ASSERT_TRUE(until([&] { return !c.net.inRoom(); }));
  }
}

TEST_F(LobbyTest, NetworkNicknameFromLevelAndStoredName) {
  struct Case {
    int level;                 // -1: no "lvl"
    const char* name;          // null: no "n"
    const char* expected;      // a pattern
  } cases[] = {
      {1, "Sniper", R"(\[1\] Sniper)"},
      {-1, "Sniper", R"(\[0\] Sniper)"},
      {1, nullptr, R"(\[1\] Drab\d{4})"},
      {-1, nullptr, R"(\[0\] Drab\d{4})"},
      {7, "", R"(\[7\] )"},                    // an empty stored name is used as it is
      {12, "bad\nname", R"(\[12\] Drab\d{4})"},  // one the service would refuse
  };
  for (const Case& k : cases) {
    // No server: the search ends at once, but the nickname is set first.
    LobbyClient& c = addClient(k.level, k.name);
    press(c, "duel ", 4, 3);
    EXPECT_TRUE(std::regex_match(c.net.nickname(), std::regex(k.expected))) << c.net.nickname();
  }
  // Stored bytes that are not UTF-8 reach the others as U+FFFD; a huge name is cut whole.
  const struct {
    const char* stored;
    std::string expected;
  } odd[] = {
      {"\xff\xfe" "ab\xc3", "[2] \xEF\xBF\xBD\xEF\xBF\xBD" "ab\xEF\xBF\xBD"},
      {"\xed\xa0\x80x", "[2] \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},  // a lone surrogate
  };
  for (const auto& k : odd) {
    LobbyClient& c = addClient(2, k.stored);
    press(c, "duel ", 4, 3);
    EXPECT_EQ(c.net.nickname(), k.expected);
  }
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += "\xc3\xa9";  // é
  LobbyClient& big = addClient(2, huge.c_str());
  press(big, "duel ", 4, 3);
  EXPECT_EQ(big.net.nickname(), "[2] " + huge.substr(0, 32)) << "16 characters, the game's own limit";
  // The fallback's number is drawn from 0 to 9998 and written with four digits.
  LobbyClient& c = addClient(1, nullptr);
  bool padded = false;
  for (int i = 0; i < 200 && !padded; ++i) {
    c.in([&] { padded = c.lobby().networkNickname().substr(4, 5) == "Drab0"; });
  }
  EXPECT_TRUE(padded) << "numbers below 1000 keep their leading zeros";
}

TEST_F(LobbyTest, EveryNameTheGameAcceptsReachesTheOthersWhole) {
  startServer();
  // The others in the rooms the searches find: high levels search the first arena's rooms.
  LobbyClient& duelHost = addBareClient();
  holdRoom(duelHost, "duel 1", 20);
  LobbyClient& arenaHost = addBareClient();
  holdRoom(arenaHost, "ffa dm 11", 20);
  const std::string cyrillic16 = "АлександраПетров";  // 16 letters of two bytes
  std::string cjk16, cjk20, emoji8;
  for (int i = 0; i < 16; ++i) cjk16 += "名";  // three bytes, one code unit
  cjk20 = cjk16 + "名前名前";
  for (int i = 0; i < 8; ++i) emoji8 += "\xF0\x9F\x98\x80";  // two code units each
  const struct {
    int level;
    std::string stored;
    std::string shown;  // after the level tag
  } cases[] = {
      {12, cyrillic16, cyrillic16},
      {2147483647, cjk16, cjk16},  // the longest level tag with the widest letters
      {5, emoji8, emoji8},
      // Tampered profiles: cut after 16 code units, never inside a character.
      {12, cjk20, cjk16},
      {12, cyrillic16 + "ич", cyrillic16},
      {3, std::string(15, 'x') + "\xF0\x9F\x98\x80", std::string(15, 'x')},
  };
  for (const auto& k : cases) {
    LobbyClient& c = addClient(k.level, k.stored.c_str());
    ASSERT_TRUE(connected(c));
    press(c, "duel ", 20, 1);
    LobbyClient& host = k.level >= 124 ? arenaHost : duelHost;
    ASSERT_TRUE(inRoom(c, host.roomName()));
    const std::string expected = "[" + std::to_string(k.level) + "] " + k.shown;
    EXPECT_EQ(c.net.nickname(), expected);
    // What the others see of this player: every name tag and chat line shows it.
    ASSERT_TRUE(until([&] { return host.net.currentRoom()->playerCount() == 2; }));
    EXPECT_EQ(host.net.currentRoom()->players().back().nickname, expected);
    c.net.leaveRoom();
    ASSERT_TRUE(until([&] { return host.net.currentRoom()->playerCount() == 1; }));
  }
}

TEST_F(LobbyTest, AJoinAnsweredAfterTheTimeoutLoadsNothingAndKeepsTheStoredPoints) {
  startHandServer();
  extraMenu = [](engine::World& w) {
    auto& room = w.createObject("NetworkRoom").addComponent<NetworkRoom>();
    room.MenuSceneIndex = kMenu;
  };
  holdRoom(addBareClient(), "duel 1", 4);
  // The join request leaves at the end of a first frame of 17.5 s, after the timeout has run
  // out; the server answers it during the timeout's notice, or only once the search has closed.
  LobbyClient* last = nullptr;
  for (bool answerLate : {true, false}) {
    SCOPED_TRACE(answerLate ? "answered after the search closed" : "answered during the notice");
    LobbyClient& c = addClient();
    last = &c;
    c.world.settings().setInt("pp", 500);
    c.world.time().maximumDeltaTime = 20;  // frames as long as a stalled game's
    ASSERT_TRUE(connected(c));
    NetworkRoom* manager = c.in([] { return NetworkRoom::Instance(); });
    std::vector<int> loads;
    const std::uint64_t listener = c.world.sceneLoaded().connect([&](int index) { loads.push_back(index); });

    press(c, "duel ", 4, 3);
    for (float dt : {17.5f, 3.2f}) {
      engine::StepOptions o;
      o.dt = dt;
      o.between = [&] {
        if (!answerLate) handServer->serviceOnce(1);
      };
      engine::stepFrames(worlds(), 1, o);
    }
    EXPECT_EQ(c.status(), "Connection timeout");
    EXPECT_FALSE(c.searching());
    // The join is answered all the same: the client is in and out of the room again.
    ASSERT_TRUE(until([&] { return c.journal->count("left") == 1; }));
    run(1);
    EXPECT_EQ(c.journal->count("joined"), 1);
    EXPECT_EQ(loads, std::vector<int>{}) << "no scene loads";
    EXPECT_EQ(c.world.settings().getInt("pp", 0), 500);
    ASSERT_EQ(c.world.activeScene(), kMenu);
    EXPECT_EQ(c.in([] { return NetworkRoom::Instance(); }), manager);
    EXPECT_FALSE(manager->InGame);
    EXPECT_FALSE(c.net.inRoom());
    EXPECT_TRUE(c.lobby().Connected);
    EXPECT_EQ(c.status(), "Connection timeout");
    c.world.sceneLoaded().disconnect(listener);
  }

  // Nothing of it is left behind: the next search goes into the match.
  press(*last, "duel ", 4, 3);
  ASSERT_TRUE(until([&] { return last->world.activeScene() == kGame; }));
  EXPECT_EQ(last->roomName(), "duel 1");
}

TEST_F(LobbyTest, TheTimeoutCountsTheWaitForEachAnswerNotTheWholeWalk) {
  // Every answer takes one frame of 0.75 s: 42 of them take far longer than 17 s.
  startHandServer(30);
  fillRooms("duel ", 20);
  LobbyClient& c = addClient();
  c.world.time().maximumDeltaTime = 1;
  ASSERT_TRUE(connected(c));
  c.journal->events.clear();
  std::vector<std::string> statuses;
  c.journal->hook = [&](const std::string&) { statuses.push_back(c.status()); };
  const double pressed = c.world.time().time;
  press(c, "duel ", 4, 21);
  ASSERT_TRUE(until([&] { return c.roomName() == "duel 21" || !c.lobby().searching(); }, 0.75f));
  EXPECT_EQ(c.roomName(), "duel 21") << c.status() << " at room " << c.lobby().RoomNumber;
  EXPECT_GT(c.world.time().time - pressed, 17 * 1.5) << "each answer took its frame";
  EXPECT_EQ(c.journal->count("join failed"), 21);
  EXPECT_EQ(c.journal->count("create failed"), 20);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Connection timeout"), 0);
  EXPECT_EQ(c.status(), "Joined game: 0/4");
}

TEST_F(LobbyTest, ASecondPressDuringASearchIsIgnored) {
  startServer();
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  press(c, "duel ", 4, 3);
  press(c, "team ", 8, 3);
  ASSERT_TRUE(inRoom(c, "duel 1"));
  EXPECT_EQ(c.net.currentRoom()->maxPlayers(), 4);
  EXPECT_EQ(c.lobby().RoomPrefix, "duel ");
}

TEST_F(LobbyTest, ARefusedCreateGoesOnLikeAFailedOne) {
  startServer();
  fillRooms("duel ", 1);
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  // The connection goes exactly as the join fails (this listener hears it before the lobby),
  // so the client refuses the create request that follows.
  c.journal->hook = [&](const std::string& line) {
    if (line == "join failed") c.net.disconnect();
  };
  press(c, "duel ", 4, 3);
  ASSERT_TRUE(until([&] { return c.status() == kFull; }));
  EXPECT_EQ(c.lobby().RoomNumber, 2) << "room 2 was tried, and its join refused";
  ASSERT_TRUE(until([&] { return !c.searching(); }));
}

TEST_F(LobbyTest, AnUnansweredRequestEndsWithConnectionTimeout) {
  // A server that this test services by hand, and stops servicing once the client is in.
  server::ServerOptions o;
  o.bind = "127.0.0.1";
  o.port = 0;
  server::Server silent(o);
  ASSERT_TRUE(silent.start());
  LobbyClient& c = addClient(3, "tester", "127.0.0.1:" + std::to_string(silent.port()));
  engine::StepOptions serviced;
  serviced.between = [&] { silent.serviceOnce(1); };
  ASSERT_TRUE(engine::stepUntil(c.world, [&] { return c.lobby().Connected; }, serviced));

  const double pressed = c.world.time().time;
  press(c, "duel ", 4, 3);
  run(16.9, 0.1f);
  EXPECT_EQ(c.status(), "Searching room");
  ASSERT_TRUE(until([&] { return c.status() == "Connection timeout"; }, 0.1f));
  const double timedOut = c.world.time().time;
  EXPECT_NEAR(timedOut - pressed, 17, 0.15);
  EXPECT_TRUE(c.searching());
  run(2.9, 0.1f);
  EXPECT_TRUE(c.searching());
  ASSERT_TRUE(until([&] { return !c.searching(); }, 0.1f));
  EXPECT_NEAR(c.world.time().time - timedOut, 3, 0.15);
  EXPECT_FALSE(c.lobby().searching());
}

TEST_F(LobbyTest, TheTimeoutEndsWithTheSearch) {
  startServer();
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  // Joined: nothing more happens.
  press(c, "duel ", 4, 3);
  ASSERT_TRUE(inRoom(c, "duel 1"));
  EXPECT_EQ(c.lobby().runningRoutines("JoinTimeoutRoutine"), 0);
  run(25, 0.1f);
  EXPECT_EQ(c.status(), "Joined game: 0/4");

  // Ended as full: the notice stays and no timeout follows.
  LobbyClient& d = addClient();
  ASSERT_TRUE(connected(d));
  press(d, "duel ", 4, 0);
  EXPECT_EQ(d.lobby().runningRoutines("JoinTimeoutRoutine"), 0);
  run(25, 0.1f);
  EXPECT_EQ(d.status(), kFull);
}

TEST_F(LobbyTest, AServerEntryHandsItsValuesToTheLobby) {
  startServer();
  engine::Ref<Server> entry;
  extraMenu = [&](engine::World& w) {
    auto& s = w.createObject("Entry").addComponent<Server>();
    s.RoomPrefix = "ffa dm 1";
    s.PlayerLimit = 10;
    s.GameSceneIndex = kGame;
    s.RoomSlots = 20;
    entry = &s;
  };
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  c.in([&] { engine::callByName(entry->gameObject(), "JoinServer", {}); });
  ASSERT_TRUE(inRoom(c, "ffa dm 11"));
  EXPECT_EQ(c.status(), "Joined game: 0/10");
}

TEST_F(LobbyTest, TheRoomManagerHasTheEntrysSceneBeforeEveryJoin) {
  startServer();
  extraMenu = [](engine::World& w) {
    auto& room = w.createObject("NetworkRoom").addComponent<NetworkRoom>();
    room.MenuSceneIndex = kMenu;
    room.GameSceneIndex = 99;
  };
  fillRooms("duel ", 1);
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  std::vector<int> seen;
  c.journal->hook = [&](const std::string& line) {
    if (line == "join failed" || line == "joined") seen.push_back(NetworkRoom::Instance()->GameSceneIndex);
  };
  press(c, "duel ", 4, 3, kGame);
  ASSERT_TRUE(until([&] { return c.world.activeScene() == kGame; }));
  EXPECT_EQ(seen, (std::vector<int>{kGame, kGame, kGame})) << "joins of rooms 1 and 2, and the joined room";
  EXPECT_EQ(c.roomName(), "duel 2");
}

TEST_F(LobbyTest, ElevenPlayersOfATenPlayerEntryFillTwoRooms) {
  startServer(30);
  std::vector<LobbyClient*> players;
  for (int i = 0; i < 11; ++i) {
    players.push_back(&addClient(3, ("p" + std::to_string(i)).c_str()));
    ASSERT_TRUE(connected(*players.back()));
  }
  for (LobbyClient* p : players) {
    press(*p, "ffa dm 1", 10, 20);
    ASSERT_TRUE(until([&] { return p->net.inRoom(); }));
  }
  std::map<std::string, int> rooms;
  for (LobbyClient* p : players) ++rooms[p->roomName()];
  EXPECT_EQ(rooms, (std::map<std::string, int>{{"ffa dm 11", 10}, {"ffa dm 12", 1}}));
  EXPECT_EQ(players.back()->status(), "Joined game: 0/10");
}

TEST_F(LobbyTest, PlayersPressingTogetherAllFindRoomsWithinTheLimit) {
  startServer(30);
  std::vector<LobbyClient*> players;
  for (int i = 0; i < 11; ++i) {
    players.push_back(&addClient(3, ("p" + std::to_string(i)).c_str()));
    ASSERT_TRUE(connected(*players.back()));
  }
  for (LobbyClient* p : players) press(*p, "ffa dm 1", 10, 20);
  ASSERT_TRUE(until([&] {
    return std::all_of(players.begin(), players.end(), [](LobbyClient* p) { return p->net.inRoom(); });
  }));
  std::map<std::string, int> rooms;
  for (LobbyClient* p : players) ++rooms[p->roomName()];
  for (auto& [name, count] : rooms) {
    EXPECT_LE(count, 10) << name;
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(ffa dm 1([1-9]|1\d|20))"))) << name;
  }
}

}  // namespace
}  // namespace game::test

/*
 * Runs real clients against a real server and checks what their players would notice: events,
 * rooms, objects, remote calls and motion. Each peer has its own world, client and listener.
 * Events and receiver calls are noted as text lines, and a receiver's line starts with the peer's
 * name and ends with the sender's actor number. Requests answer at once whether they were accepted
 * for sending, while their outcome arrives as an event in a later frame, so the tests poll with
 * until(). Where a test shows that something does not happen, it runs further frames or waits for
 * a later message first.
 */
#include "NetFixture.h"

namespace engine::net::test {
namespace {

using proto::ErrorCode;

TEST_F(NetTest, ConnectsPingsAndDisconnectsWithoutCause) {
  startServer();
  Peer& a = addPeer("a");
  EXPECT_FALSE(a.net.isConnected());
  // Ping reads 0 while there is no connection, and does so again after the disconnect below.
  EXPECT_EQ(a.net.ping(), 0);
  ASSERT_TRUE(connect(a));
  EXPECT_EQ(a.listener->events, std::vector<std::string>{"connected"});
  EXPECT_GT(a.net.ping(), 0);
  EXPECT_FALSE(a.net.connectUsingSettings());  // already connected
  a.net.disconnect();
  EXPECT_FALSE(a.net.isConnected());
  // The state changes inside disconnect(), but its event is delivered by a later frame.
  ASSERT_TRUE(until([&] { return a.listener->saw("disconnected 0"); }));
  EXPECT_EQ(a.net.ping(), 0);
  // Reconnect goes back to the same address and region.
  ASSERT_TRUE(a.net.reconnect());
  ASSERT_TRUE(until([&] { return a.listener->count("connected") == 2; }));
  EXPECT_EQ(a.net.region(), "eu");
}

TEST_F(NetTest, AUserBeyondTheLimitIsToldTheCause) {
  server::ServerOptions o;
  o.maxUsers = 2;
  startServer(o);
  Peer& a = addPeer("a");
  Peer& b = addPeer("b");
  Peer& c = addPeer("c");
  ASSERT_TRUE(connect(a));
  ASSERT_TRUE(connect(b));
  // The request is accepted although the service is full, because the client learns of the limit
  // from the server's answer.
  ASSERT_TRUE(c.net.connectUsingSettings());
  ASSERT_TRUE(until([&] { return !c.listener->events.empty(); }));
  EXPECT_EQ(c.listener->events, std::vector<std::string>{"disconnected 12"});
  EXPECT_FALSE(c.net.isConnected());
  // Once a place is free, the same client gets in. b reports its own disconnect at once; the
  // place is free when the server has seen the goodbye, which a asks it about.
  b.net.disconnect();
  std::optional<proto::Stats> stats;
  int round = 0;
  // The server's count is asked for again every tenth round, since an early answer may still
  // include b. One user, a itself, means that b's place is free.
  ASSERT_TRUE(until([&] {
    if (round++ % 10 == 0) a.net.requestStats([&](const proto::Stats& s) { stats = s; });
    return stats && stats->users == 1;
  }));
  ASSERT_TRUE(c.net.reconnect());
  ASSERT_TRUE(until([&] { return c.net.isConnected(); }));
}

TEST_F(NetTest, UnreachableServiceIsReportedAsSuch) {
  startServer();
  Peer& a = addPeer("a");
  // The address cannot be resolved, yet the request returns true. The failure comes as an event,
  // so callers have one place to handle it.
  a.net.settings().serverAddress = "no such host:1";
  ASSERT_TRUE(a.net.connectUsingSettings());
  ASSERT_TRUE(until([&] { return !a.listener->events.empty(); }));
  EXPECT_EQ(a.listener->events, std::vector<std::string>{"disconnected 1"});
}

TEST_F(NetTest, AnEmptyAddressGoesToTheLocalServiceOrNowhere) {
  startServer();
  Peer& a = addPeer("a");
  Peer& b = addPeer("b");
  for (Peer* p : {&a, &b}) {
    p->net.settings().serverAddress = "";
    // Asked for an address when the configured one is empty, so both peers end up on the same
    // server and can meet in one room.
    p->net.settings().localService = [this] { return address(); };
  }
  ASSERT_TRUE(create(a, "local"));
  ASSERT_TRUE(join(b, "local"));
  EXPECT_EQ(b.net.currentRoom()->playerCount(), 2);

  // No local service: reported like an address that cannot be reached.
  Peer& c = addPeer("c");
  c.net.settings().serverAddress = "";
  ASSERT_TRUE(c.net.connectUsingSettings());
  ASSERT_TRUE(until([&] { return !c.listener->events.empty(); }));
  EXPECT_EQ(c.listener->events, std::vector<std::string>{"disconnected 1"});
}

TEST_F(NetTest, LobbyListsRoomsThenOnlyChangesAndRemovals) {
  startServer();
  Peer& watcher = addPeer("w");
  Peer& a = addPeer("a");
  Peer& b = addPeer("b");
  ASSERT_TRUE(create(a, "early", 4));
  ASSERT_TRUE(connect(watcher));
  ASSERT_TRUE(watcher.net.joinLobby());
  ASSERT_TRUE(until([&] { return watcher.listener->lists.size() == 1; }));
  // A list entry reads name/maximum/players, so this is a room for 4 with one player in it.
  EXPECT_TRUE(watcher.listener->saw("list early/4/1"));

  ASSERT_TRUE(join(b, "early"));
  ASSERT_TRUE(until([&] { return watcher.listener->saw("list early/4/2"); }));
  ASSERT_TRUE(connect(addPeer("hidden")));
  Peer& h = *peers_.back();
  // The first option is the room's visibility. The room is created and entered normally, but the
  // watcher must not hear of it.
  ASSERT_TRUE(h.net.createRoom("invisible", {false, true, 4, false}));
  ASSERT_TRUE(until([&] { return h.net.inRoom(); }));
  a.net.leaveRoom();
  ASSERT_TRUE(until([&] { return watcher.listener->saw("list early/4/1"); }));
  b.net.leaveRoom();
  // A room that is gone is reported under its name with 0 for both numbers.
  ASSERT_TRUE(until([&] { return watcher.listener->saw("list early/0/0"); }));
  // Extra frames give a stray report about the invisible room time to arrive before the events are
  // searched.
  frames(10);
  for (auto& line : watcher.listener->events) EXPECT_EQ(line.find("invisible"), std::string::npos) << line;
  // Each report names only what changed.
  for (std::size_t i = 1; i < watcher.listener->lists.size(); ++i) EXPECT_EQ(watcher.listener->lists[i].size(), 1u);
}

TEST_F(NetTest, JoinAndCreateRules) {
  startServer();
  Peer& a = addPeer("a");
  Peer& b = addPeer("b");
  ASSERT_TRUE(connect(b));
  // Two kinds of refusal are told apart here: requests the client can judge alone return false,
  // while those the server has to decide return true and fail later through an event.
  EXPECT_FALSE(a.net.joinRoom("x"));  // not connected: refused outright
  EXPECT_FALSE(b.net.joinRoom(""));
  EXPECT_FALSE(b.net.joinRoom("bad\nname"));
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::function<bool()> request;
    std::string expected;
  };
  // The cases run in order and build on each other: a creates "taken", and the later setups make
  // it leave its room before it opens the next one.
  const std::vector<Case> cases = {
      {"join a missing room", [] {}, [&] { return b.net.joinRoom("missing"); },
       "join failed " + std::to_string(int(ErrorCode::RoomDoesNotExist))},
      {"create an existing room", [&] { ASSERT_TRUE(create(a, "taken")); }, [&] { return b.net.createRoom("taken", {true, true, 4, false}); },
       "create failed " + std::to_string(int(ErrorCode::RoomExists))},
      {"join a full room", [&] { a.net.leaveRoom(); ASSERT_TRUE(until([&] { return !a.net.inRoom() && a.net.isConnected(); })); ASSERT_TRUE(create(a, "solo", 1)); },
       [&] { return b.net.joinRoom("solo"); }, "join failed " + std::to_string(int(ErrorCode::RoomFull))},
      {"join a closed room", [&] {
         a.net.leaveRoom();
         ASSERT_TRUE(until([&] { return !a.net.inRoom() && a.net.isConnected(); }));
         ASSERT_TRUE(a.net.createRoom("closed", {true, false, 4, false}));
         ASSERT_TRUE(until([&] { return a.net.inRoom(); }));
       },
       [&] { return b.net.joinRoom("closed"); }, "join failed " + std::to_string(int(ErrorCode::RoomClosed))},
      {"create with no player limit", [] {}, [&] { return b.net.createRoom("zero", {true, true, 0, false}); },
       "create failed " + std::to_string(int(ErrorCode::InvalidOptions))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setup();
    // Cleared after the setup, so that the first event seen is the answer to the request.
    b.listener->events.clear();
    ASSERT_TRUE(c.request());
    ASSERT_TRUE(until([&] { return !b.listener->events.empty(); }));
    EXPECT_EQ(b.listener->events.front(), c.expected);
    EXPECT_FALSE(b.net.inRoom());
    // A failed join or create costs the client the request and nothing more. It stays connected
    // and can try again, as the next case does.
    EXPECT_TRUE(b.net.isConnected());
  }
}

TEST_F(NetTest, OfTwoClientsCreatingOneNameExactlyOneWins) {
  startServer();
  for (int round = 0; round < 5; ++round) {
    // New peers for every round: the counts below are over a client's whole life, and a winner
    // would still sit in its room.
    peers_.clear();
    Peer& a = addPeer("a");
    Peer& b = addPeer("b");
    ASSERT_TRUE(connect(a));
    ASSERT_TRUE(connect(b));
    const std::string name = "race" + std::to_string(round);
    ASSERT_TRUE(a.net.createRoom(name, {true, true, 4, false}));
    // Sent before the first request has been answered, so the server has to settle the two.
    ASSERT_TRUE(b.net.createRoom(name, {true, true, 4, false}));
    // Two events a client: "connected", then either "joined" or the failure.
    ASSERT_TRUE(until([&] { return a.listener->events.size() >= 2 && b.listener->events.size() >= 2; }));
    const int winners = a.listener->count("joined") + b.listener->count("joined");
    const int losers = a.listener->count("create failed 4") + b.listener->count("create failed 4");
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(losers, 1);
  }
}

TEST_F(NetTest, DifferentGameVersionsNeverMeet) {
  startServer();
  Peer& a = addPeer("a");
  Peer& b = addPeer("b");
  b.net.settings().gameVersion = "other";
  ASSERT_TRUE(create(a, "same"));
  ASSERT_TRUE(connect(b));
  ASSERT_TRUE(b.net.joinLobby());
  // Waits for the listing itself, because an empty list proves something only once it has been
  // received.
  ASSERT_TRUE(until([&] { return !b.listener->lists.empty(); }));
  EXPECT_TRUE(b.listener->lists[0].empty());
  // The same name is free again in the other version, and b ends up alone instead of in a's room.
  ASSERT_TRUE(create(b, "same"));
  EXPECT_EQ(b.net.currentRoom()->playerCount(), 1);
}

TEST_F(NetTest, RegionsAreSeparateAndASwitchIsAcceptedRightAfterADisconnect) {
  startServer();
  Peer& a = addPeer("a");
  Peer& b = addPeer("b");
  ASSERT_TRUE(create(a, "eu room"));
  ASSERT_TRUE(connect(b));
  EXPECT_FALSE(b.net.connectToRegion("us"));  // still connected
  b.net.disconnect();
  // An unknown region is refused on the spot and must not spoil the valid request that follows.
  EXPECT_FALSE(b.net.connectToRegion("mars"));
  ASSERT_TRUE(b.net.connectToRegion("us"));
  ASSERT_TRUE(until([&] { return b.net.isConnected(); }));
  // The new connection is asked for before the old one's end has been reported, yet the events
  // still come in their true order.
  EXPECT_EQ(b.listener->events, (std::vector<std::string>{"connected", "disconnected 0", "connected"}));
  EXPECT_EQ(b.net.region(), "us");
  // Looks for the room by name from the other region and must be told that it does not exist.
  ASSERT_TRUE(b.net.joinRoom("eu room"));
  ASSERT_TRUE(until([&] { return b.listener->events.size() == 4; }));
  EXPECT_EQ(b.listener->events.back(), "join failed " + std::to_string(int(ErrorCode::RoomDoesNotExist)));
  // Reconnect keeps the region of the last connection.
  b.net.disconnect();
  ASSERT_TRUE(b.net.reconnect());
  ASSERT_TRUE(until([&] { return b.net.isConnected(); }));
  EXPECT_EQ(b.net.region(), "us");
}

TEST_F(NetTest, PlayersEnterAndLeaveWithTheirNicknamesAndPerConnectionIds) {
  startServer();
  Peer& a = addPeer("a");
  Peer& b = addPeer("b");
  ASSERT_TRUE(create(a, "r"));
  EXPECT_FALSE(b.net.setNickname("bad\x1b[0m"));
  // Cut to the limit, and never inside a character.
  std::string wide = "[7] x";
  // The prefix is five bytes and each added character two, so characters end at odd lengths. A cut
  // at the even limit would split one, which is why a byte less is expected. The plain letters
  // further down can use the limit in full.
  for (int i = 0; i < 40; ++i) wide += "\xC3\xA9";
  ASSERT_TRUE(b.net.setNickname(wide));
  EXPECT_EQ(b.net.nickname(), wide.substr(0, proto::kMaxNicknameLength - 1));
  ASSERT_TRUE(b.net.setNickname("[7] " + std::string(100, 'B')));
  EXPECT_EQ(b.net.nickname().size(), proto::kMaxNicknameLength);
  ASSERT_TRUE(join(b, "r"));
  ASSERT_TRUE(until([&] { return a.net.currentRoom()->playerCount() == 2; }));
  EXPECT_TRUE(a.listener->saw("entered " + b.net.nickname()));
  const Room* room = b.net.currentRoom();
  EXPECT_EQ(room->name(), "r");
  EXPECT_EQ(room->playerCount(), 2);
  EXPECT_EQ(room->maxPlayers(), 8);
  EXPECT_EQ(b.net.localPlayer()->nickname, b.net.nickname());
  // Each member has a user id that is not empty, and no two members share one.
  EXPECT_FALSE(room->players()[0].userId.empty());
  EXPECT_NE(room->players()[0].userId, room->players()[1].userId);
  // The leave becomes a plain leave; the one who left is back on the service.
  ASSERT_TRUE(b.net.leaveRoom(true));
  ASSERT_TRUE(until([&] { return b.listener->saw("left") && a.listener->saw("player left " + b.net.nickname()); }));
  EXPECT_EQ(b.listener->events, (std::vector<std::string>{"connected", "joined", "left", "connected"}));
  EXPECT_EQ(a.net.currentRoom()->playerCount(), 1);
}

TEST_F(NetTest, InstantiationGivesViewsInHierarchyOrderAndBuildsCopiesEverywhere) {
  ASSERT_TRUE(roomOfTwo());
  Peer& a = *peers_[0];
  Peer& b = *peers_[1];
  GameObject* body = spawn(a);
  ASSERT_NE(body, nullptr);
  // True includes inactive children. The order of this list, root before child, is the order in
  // which the numbers are given out.
  auto views = body->getComponentsInChildren<NetworkView>(true);
  ASSERT_EQ(views.size(), 2u);
  const int actor = a.net.localPlayer()->actorId;
  EXPECT_EQ(views[0]->viewId(), actor * proto::kViewIdsPerPlayer + 1);
  EXPECT_EQ(views[1]->viewId(), actor * proto::kViewIdsPerPlayer + 2);
  EXPECT_TRUE(views[0]->isMine());
  EXPECT_TRUE(body->activeInHierarchy());
  // Waits for the second view. The whole object is built in one go, so the first can then be
  // looked up without another wait.
  ASSERT_TRUE(until([&] { return b.net.findView(views[1]->viewId()) != nullptr; }));
  NetworkView* copy = b.net.findView(views[0]->viewId());
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isMine());
  EXPECT_EQ(copy->ownerActorId(), actor);
  EXPECT_EQ(copy->owner()->nickname, "a");
  EXPECT_EQ(copy->transform().position(), (Vec3{1, 2, 3}));
  // Calls that create objects need the peer's world to be the current one, and with several worlds
  // in a test it has to be named.
  WorldScope s(a.world);
  // An unknown template is refused locally with a null result.
  EXPECT_EQ(a.net.instantiate("NoSuchTemplate", {}, Quat::identity()), nullptr);
}

// Who runs a call of each target set, and when.
TEST_F(NetTest, EachTargetSetReachesItsClients) {
  startServer();
  Peer& a = addPeer("a");
  Peer& b = addPeer("b");
  Peer& c = addPeer("c");
  ASSERT_TRUE(create(a, "r"));
  ASSERT_TRUE(join(b, "r"));
  ASSERT_TRUE(join(c, "r"));
  NetworkView* view = spawn(a)->getComponent<NetworkView>();
  // Every client must have its copy before the first call goes out, because the cases count the
  // lines that follow.
  ASSERT_TRUE(until([&] { return c.net.findView(view->viewId()) && b.net.findView(view->viewId()); }));
  struct Case {
    CallTarget target;
    bool senderAtOnce, senderLater, others;
  };
  // The flags say whether the sender runs the call inside rpc, whether it runs it when the server
  // sends it back, and whether the others run it. For AllViaServer the sender's line is missing at
  // first and there later.
  const std::vector<Case> cases = {
      {CallTarget::All, true, false, true},          {CallTarget::AllBuffered, true, false, true},
      {CallTarget::Others, false, false, true},      {CallTarget::OthersBuffered, false, false, true},
      {CallTarget::AllViaServer, false, true, true}, {CallTarget::AllBufferedViaServer, false, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.target));
    journal_->clear();
    {
      WorldScope s(a.world);
      ASSERT_TRUE(view->rpc("Hit", k.target, 2.5f));
    }
    // Checked before any frame has passed, so a line here can come from nowhere but rpc itself.
    EXPECT_EQ(linesOf("a:body.").size(), k.senderAtOnce ? 1u : 0u);
    ASSERT_TRUE(until([&] { return linesOf("b:body.").size() == 1 && linesOf("c:body.").size() == 1; }));
    // A few frames more, so that a second run of the same call would show up in the counts below.
    frames(5);
    const int actor = a.net.localPlayer()->actorId;
    EXPECT_EQ(linesOf("a:body.").size(), (k.senderAtOnce || k.senderLater) ? 1u : 0u);
    EXPECT_EQ(linesOf("b:body."), std::vector<std::string>{"b:body.Hit(2.5)<-" + std::to_string(actor)});
    EXPECT_EQ(linesOf("c:body."), std::vector<std::string>{"c:body.Hit(2.5)<-" + std::to_string(actor)});
    // The disabled receiver runs too; the child view's object takes no part.
    EXPECT_EQ(linesOf("b:body-off.").size(), 1u);
    EXPECT_TRUE(linesOf("b:limb.").empty());
  }
}

TEST_F(NetTest, OnlyRemoteCallableMethodsRunAndOwnerOnlyIgnoresOthers) {
  ASSERT_TRUE(roomOfTwo());
  Peer& a = *peers_[0];
  Peer& b = *peers_[1];
  const int id = spawn(a)->getComponent<NetworkView>()->viewId();
  ASSERT_TRUE(until([&] { return b.net.findView(id); }));
  {
    WorldScope s(b.world);
    NetworkView* copy = b.net.findView(id);
    // The sender does not judge the receiving side: rpc returns true for these calls, and each
    // receiver drops them by itself.
    ASSERT_TRUE(copy->rpc("Plain", CallTarget::AllViaServer, 1));  // not remote-callable
    ASSERT_TRUE(copy->rpc("Own", CallTarget::AllViaServer, 2));    // from a non-owner
    ASSERT_TRUE(copy->rpc("Hit", CallTarget::AllViaServer, 3));    // wrong parameter list
    // Sent last as a marker. Calls arrive in order, so once it has run, the three before it have
    // been dealt with and an empty journal means they were refused.
    ASSERT_TRUE(copy->rpc("Say", CallTarget::AllViaServer, "marker", 0));
  }
  ASSERT_TRUE(until([&] { return linesOf("a:body.Say").size() == 1 && linesOf("b:body.Say").size() == 1; }));
  EXPECT_TRUE(linesOf("a:body.Plain").empty());
  EXPECT_TRUE(linesOf("a:body.Own").empty());
  EXPECT_TRUE(linesOf("b:body.Own").empty());
  EXPECT_TRUE(linesOf("a:body.Hit").empty());
  {
    // The same method sent by the owner runs on both sides, which shows that the sender made the
    // difference above.
    WorldScope s(a.world);
    ASSERT_TRUE(a.net.findView(id)->rpc("Own", CallTarget::AllViaServer, 4));
  }
  ASSERT_TRUE(until([&] { return linesOf("a:body.Own").size() == 1 && linesOf("b:body.Own").size() == 1; }));
}

TEST_F(NetTest, SceneViewsTakeCallsFromAnyMember) {
  ASSERT_TRUE(roomOfTwo());
  Peer& b = *peers_[1];
  NetworkView* chat = b.net.findView(5);
  ASSERT_NE(chat, nullptr);
  // A view that belongs to the scene is nobody's own, yet any member may call through it.
  EXPECT_TRUE(chat->isSceneView());
  EXPECT_FALSE(chat->isMine());
  {
    WorldScope s(b.world);
    ASSERT_TRUE(chat->rpc("Say", CallTarget::Others, "hello", 2));
  }
  const std::string from = "<-" + std::to_string(b.net.localPlayer()->actorId);
  ASSERT_TRUE(until([&] { return !linesOf("a:chat1.").empty(); }));
  EXPECT_EQ(linesOf("a:chat1."), std::vector<std::string>{"a:chat1.Say(hello,2)" + from});
  // Others leaves out the sender, also on a view that it does not own.
  EXPECT_TRUE(linesOf("b:chat1.").empty());
}

TEST_F(NetTest, ALateJoinerGetsTheCacheInOrderBeforeAnythingLive) {
  startServer();
  Peer& a = addPeer("a");
  ASSERT_TRUE(create(a, "r"));
  NetworkView* view = spawn(a)->getComponent<NetworkView>();
  {
    // Four calls, three of them buffered. With the live one sent later, the late joiner must see
    // 1, 3, 4, 5 and no 2.
    WorldScope s(a.world);
    view->rpc("Hit", CallTarget::AllBuffered, 1.0f);
    view->rpc("Hit", CallTarget::Others, 2.0f);  // not buffered: gone for late joiners
    view->rpc("Hit", CallTarget::OthersBuffered, 3.0f);
    view->rpc("Hit", CallTarget::AllBufferedViaServer, 4.0f);
  }
  // Lets the calls reach the server before the newcomer joins, so that they are cached and not
  // live for it.
  frames(3);
  Peer& late = addPeer("late");
  late.listener->hook = [&](const std::string& line) {
    // Cached calls run in the pump after the join, never before the object exists.
    if (line == "joined") {
      EXPECT_TRUE(linesOf("late:").empty());
    }
  };
  ASSERT_TRUE(join(late, "r"));
  // Waits until the cache has been played before the live call is sent, so that its place in the
  // list is fixed.
  ASSERT_TRUE(until([&] { return linesOf("late:body.").size() == 3; }));
  {
    WorldScope s(a.world);
    view->rpc("Hit", CallTarget::Others, 5.0f);
  }
  ASSERT_TRUE(until([&] { return linesOf("late:body.").size() == 4; }));
  const std::string from = "<-" + std::to_string(a.net.localPlayer()->actorId);
  EXPECT_EQ(linesOf("late:body."), (std::vector<std::string>{"late:body.Hit(1)" + from, "late:body.Hit(3)" + from,
                                                              "late:body.Hit(4)" + from, "late:body.Hit(5)" + from}));
}

TEST_F(NetTest, BufferedCallsCanBeRemovedByNameOrAll) {
  startServer();
  Peer& a = addPeer("a");
  ASSERT_TRUE(create(a, "r"));
  NetworkView* view = spawn(a)->getComponent<NetworkView>();
  NetworkView* limb = view->gameObject().transform().child(0)->gameObject().getComponent<NetworkView>();
  {
    WorldScope s(a.world);
    // Two "Hit" calls and one "Own" on the body, and one "Hit" on the limb. Removing "Hit" from
    // the body must leave "Own" and the limb's call, since removal goes by view as well as by
    // name.
    view->rpc("Hit", CallTarget::AllBufferedViaServer, 1.0f);
    view->rpc("Own", CallTarget::AllBufferedViaServer, 2);
    view->rpc("Hit", CallTarget::AllBuffered, 3.0f);
    limb->rpc("Hit", CallTarget::AllBuffered, 4.0f);
    ASSERT_TRUE(a.net.removeBufferedCalls(*view, "Hit"));
  }
  frames(3);
  Peer& b = addPeer("b");
  ASSERT_TRUE(join(b, "r"));
  // The limb's call was buffered last, so by the time it has run the body's calls have been
  // replayed too.
  ASSERT_TRUE(until([&] { return linesOf("b:limb.").size() == 1; }));
  frames(5);
  EXPECT_EQ(linesOf("b:body."), std::vector<std::string>{"b:body.Own(2)<-1"});
  {
    WorldScope s(a.world);
    // Without a name, everything buffered for that view goes. The limb has a view of its own and
    // is cleared separately.
    ASSERT_TRUE(a.net.removeBufferedCalls(*view));
    ASSERT_TRUE(a.net.removeBufferedCalls(*limb));
  }
  frames(3);
  // Someone else's view is not ours to clear.
  EXPECT_FALSE(b.net.removeBufferedCalls(*b.net.findView(view->viewId())));
  Peer& c = addPeer("c");
  ASSERT_TRUE(join(c, "r"));
  // The object itself is still cached and must appear. What has gone is the calls.
  ASSERT_TRUE(until([&] { return c.net.findView(view->viewId()) != nullptr; }));
  frames(5);
  EXPECT_TRUE(linesOf("c:").empty());
}

TEST_F(NetTest, ALeaverLosesItsObjectsAndCacheWhileItsLastCallStillArrives) {
  ASSERT_TRUE(roomOfTwo());
  Peer& a = *peers_[0];
  Peer& b = *peers_[1];
  NetworkView* bodyOfB = spawn(b)->getComponent<NetworkView>();
  const int id = bodyOfB->viewId();
  {
    WorldScope s(b.world);
    // Buffered, so the server keeps it for newcomers. The check with c at the end shows that it
    // goes when b does.
    bodyOfB->rpc("Hit", CallTarget::AllBuffered, 9.0f);
  }
  ASSERT_TRUE(until([&] { return a.net.findView(id) != nullptr && linesOf("a:body.").size() == 1; }));
  // A weak handle on a's copy, to see afterwards that the object was destroyed and not merely
  // taken off the view list.
  Ref<GameObject> copy(&a.net.findView(id)->gameObject());
  journal_->clear();
  a.listener->events.clear();
  a.listener->hook = [&](const std::string& line) {
    // Runs inside the callback, where the call that b made just before leaving must already have
    // been noted.
    if (line == "player left b") {
      EXPECT_EQ(linesOf("a:body.").size(), 1u) << "the call comes first";
    }
  };
  {
    WorldScope s(b.world);
    // Call and leave are given in the same frame. The leave must not overtake the call or throw it
    // away.
    bodyOfB->rpc("Hit", CallTarget::Others, 8.0f);
    b.net.leaveRoom();
  }
  ASSERT_TRUE(until([&] { return a.listener->saw("player left b"); }));
  frames(2);
  EXPECT_FALSE(copy.alive());
  EXPECT_EQ(a.net.findView(id), nullptr);
  Peer& c = addPeer("c");
  ASSERT_TRUE(join(c, "r"));
  frames(10);
  EXPECT_TRUE(linesOf("c:").empty());
  EXPECT_TRUE(c.world.findAll<NetworkView>().size() == 1);  // the scene's chat only
}

TEST_F(NetTest, ADisconnectInARoomReportsDisconnectedOnly) {
  ASSERT_TRUE(roomOfTwo());
  Peer& a = *peers_[0];
  Peer& b = *peers_[1];
  Ref<GameObject> own(spawn(b));
  b.net.disconnect();
  // The room is gone as soon as disconnect() returns, while the event and the removal of the
  // objects follow in later frames.
  EXPECT_FALSE(b.net.inRoom());
  EXPECT_EQ(b.net.currentRoom(), nullptr);
  ASSERT_TRUE(until([&] { return b.listener->saw("disconnected 0") && a.listener->saw("player left b"); }));
  frames(2);
  // A disconnect includes leaving the room, so it must not be reported as a leave as well.
  EXPECT_FALSE(b.listener->saw("left"));
  EXPECT_FALSE(own.alive());
}

TEST_F(NetTest, AWorldThatEndsSaysGoodbye) {
  ASSERT_TRUE(roomOfTwo());  // the server's timeout is 20 s, beyond the wait below
  Peer& a = *peers_[0];
  // Destroys b together with its world and client, without a call to disconnect(). The reference
  // to a stays valid, because peers_ holds its peers by pointer.
  peers_.pop_back();
  ASSERT_TRUE(until([&] { return a.listener->saw("player left b"); }));
}

TEST_F(NetTest, AClientThatStopsAnsweringIsDroppedLikeALeave) {
  server::ServerOptions o;
  // Short, so that the server gives up on b within the time the test is willing to wait.
  o.timeoutSeconds = 0.5;
  ASSERT_TRUE(roomOfTwo(o));
  Peer& a = *peers_[0];
  Peer& b = *peers_[1];
  const int id = spawn(b)->getComponent<NetworkView>()->viewId();
  ASSERT_TRUE(until([&] { return a.net.findView(id) != nullptr; }));
  // Only a steps from now on: b's socket goes unserviced. b's socket stays readable, so the
  // network's wait between steps would not pause: a paces its frames instead.
  World* onlyA[] = {&a.world};
  ASSERT_TRUE(stepUntil(onlyA, [&] { return a.listener->saw("player left b"); }, pacedSteps()));
  stepFrames(onlyA, 2);
  // The silent client's objects go as they would after a normal leave.
  EXPECT_EQ(a.net.findView(id), nullptr);
}

TEST_F(NetTest, BackgroundKeepAliveCarriesTheConnectionThroughAStallForItsSeconds) {
  server::ServerOptions o;
  o.timeoutSeconds = 0.5;
  ASSERT_TRUE(roomOfTwo(o));
  Peer& a = *peers_[0];
  Peer& b = *peers_[1];
  // Ten seconds cover the 1.5 second stall easily, so the server must not drop b at its 0.5 second
  // timeout.
  b.net.setKeepAliveInBackground(10);
  const int id = spawn(a)->getComponent<NetworkView>()->viewId();
  ASSERT_TRUE(until([&] { return b.net.findView(id) != nullptr; }));
  // b's loop stalls for three server timeouts while a plays on and calls b's copy.
  World* onlyA[] = {&a.world};
  const auto stallEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  bool called = false;
  stepUntil(
      onlyA,
      [&] {
        // Tries until rpc accepts the call once, so b has exactly one to receive when it wakes.
        if (!called) {
          WorldScope s(a.world);
          called = a.net.findView(id)->rpc("Hit", CallTarget::Others, 7.0f);
        }
        return std::chrono::steady_clock::now() > stallEnd;
      },
      pacedSteps());
  EXPECT_FALSE(a.listener->saw("player left b"));
  EXPECT_TRUE(linesOf("b:").empty());  // nothing is delivered off the main thread
  // Once b steps again, the call received during the stall is delivered on its own loop.
  ASSERT_TRUE(until([&] { return !linesOf("b:body.").empty(); }));
  EXPECT_EQ(linesOf("b:body."), std::vector<std::string>{"b:body.Hit(7)<-1"});
  EXPECT_TRUE(b.net.inRoom());
  // With a shorter keep-alive, a stall for good keeps the connection a while, then lets it go.
  b.net.setKeepAliveInBackground(0.4f);
  ASSERT_TRUE(stepUntil(onlyA, [&] { return a.listener->saw("player left b"); }, pacedSteps()));
}

TEST_F(NetTest, RoomMessagesWaitForASceneLoadedThroughTheClient) {
  startServer();
  Peer& a = addPeer("a");
  Peer& b = addPeer("b");
  ASSERT_TRUE(create(a, "r"));
  const int id = spawn(a)->getComponent<NetworkView>()->viewId();
  {
    WorldScope s(a.world);
    a.net.findView(id)->rpc("Hit", CallTarget::AllBuffered, 1.0f);
  }
  int loaded = 0;
  // Fires when the scene has loaded. The id must still be unknown then, or the object would have
  // been built into the old scene and lost with it.
  b.world.sceneLoaded().connect([&](int index) {
    loaded = index;
    EXPECT_EQ(b.net.findView(id), nullptr) << "nothing from the room before the scene has loaded";
  });
  b.listener->hook = [&](const std::string& line) {
    // Started from within the "joined" callback, ahead of the cached messages, so that these are
    // held back until scene 2 is in place.
    if (line == "joined") b.net.loadScene(2);
  };
  ASSERT_TRUE(join(b, "r"));
  {
    // Live calls sent while b may still be loading. They have to wait behind the cached one, hence
    // the order 1, 2.
    WorldScope s(a.world);
    a.net.findView(id)->rpc("Hit", CallTarget::Others, 2.0f);
    a.net.findView(5)->rpc("Say", CallTarget::Others, "live", 1);
  }
  ASSERT_TRUE(until([&] { return linesOf("b:body.").size() == 2 && !linesOf("b:chat").empty(); }));
  EXPECT_EQ(loaded, 2);
  EXPECT_EQ(b.world.activeScene(), 2);
  ASSERT_NE(b.net.findView(id), nullptr);
  EXPECT_TRUE(b.net.findView(id)->gameObject().activeInHierarchy());
  EXPECT_EQ(linesOf("b:body."), (std::vector<std::string>{"b:body.Hit(1)<-1", "b:body.Hit(2)<-1"}));
  // The line comes from scene 2's chat: the id 5 is looked up after the load and finds the new
  // scene's view.
  EXPECT_EQ(linesOf("b:chat"), std::vector<std::string>{"b:chat2.Say(live,1)<-1"});
  // A scene that does not exist holds nothing back.
  {
    // Keeps the complaint about the missing scene out of the test's output.
    ScopedLogCapture quiet;
    b.net.loadScene(99);
    WorldScope s(a.world);
    a.net.findView(5)->rpc("Say", CallTarget::Others, "after", 1);
    // If the failed load had left the message queue on hold, this second chat line would not
    // arrive.
    ASSERT_TRUE(until([&] { return linesOf("b:chat").size() == 2; }));
  }
}

TEST_F(NetTest, RemoteCopiesMoveSmoothlyTowardsTheOwnersPose) {
  ASSERT_TRUE(roomOfTwo());
  Peer& a = *peers_[0];
  Peer& b = *peers_[1];
  GameObject* body = spawn(a);
  const int id = body->getComponent<NetworkView>()->viewId();
  ASSERT_TRUE(until([&] { return b.net.findView(id) != nullptr; }));
  Transform& copy = b.net.findView(id)->transform();
  // Room for states that a busy machine delivers late: the test clock runs ahead of the wall.
  b.net.findView(id)->getComponent<TransformSync>()->interpolationDelay = 0.5f;
  // Lets the copy collect states at the old pose, so that the jump of the owner has a starting
  // point to blend from.
  frames(40);
  body->transform().setPosition({11, 2, 3});
  std::vector<float> xs;
  ASSERT_TRUE(until([&] {
    // One sample of the copy's x for every poll, from about 1 up to about 11.
    xs.push_back(copy.position().x);
    return copy.position().x > 10.99f;
  }));
  // Between the old pose and the new one the copy passes through positions in between.
  const int between = static_cast<int>(std::count_if(xs.begin(), xs.end(), [](float x) { return x > 1.5f && x < 10.5f; }));
  EXPECT_GE(between, 2);
  // The copy may rest but not turn back. The small allowance is for float rounding.
  for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1] - 1e-4f);
  EXPECT_EQ(body->transform().position().x, 11);
}

TEST(TransformSyncTest, StatesThatArriveTogetherKeepTheSpacingTheyWereSentWith) {
  // The owner walks from x = 1 to 11 over one second and sends 20 states a second.
  World owner;
  GameObject& body = owner.createObject("body");
  auto& sending = body.addComponent<TransformSync>();
  std::vector<std::vector<std::uint8_t>> sent;
  for (int i = 0; i <= 60; ++i) {
    // x = 1 + i / 6, so frame 60 reaches 11. Every third frame is sent, which makes 21 states.
    body.transform().setPosition({1 + i / 6.0f, 2, 3});
    if (i % 3 == 0) sent.emplace_back(), sending.writeSync(sent.back());
    owner.step(1.0f / 60);
  }
  // The copy gets the first state at once and the rest held up, all in one go 1.2 s later.
  World other;
  auto& copy = other.createObject("copy").addComponent<TransformSync>();
  copy.readSync(sent.front(), 0.0);
  // All handed over with the same arrival time of 1.2, so the spacing can come from nothing but
  // the times inside the states.
  for (std::size_t i = 1; i < sent.size(); ++i) copy.readSync(sent[i], 1.2);
  std::vector<float> xs;
  // Playback is driven by hand with a clock of its own, which keeps the test free of real time. It
  // runs until 3.0, well past the end of the walk.
  for (double now = 1.2; now < 3.0; now += 1.0 / 60) {
    copy.applySync(now);
    xs.push_back(copy.transform().position().x);
  }
  // It walks the way the owner did instead of jumping to the newest state: what the hold-up
  // put behind the copy's moment is skipped, the rest plays out at the owner's pace.
  const auto walking = std::count_if(xs.begin(), xs.end(), [](float x) { return x > 1.5f && x < 10.5f; });
  EXPECT_GE(walking, 10);
  for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1] - 1e-4f);
  EXPECT_NEAR(xs.back(), 11, 1e-4f);
}

TEST_F(NetTest, AListenerMayBeRemovedOrDestroyedDuringACallback) {
  startServer();
  Peer& a = addPeer("a");
  auto& extra = a.world.createObject("extra");
  Listener& second = extra.addComponent<Listener>();
  auto& third = a.world.createObject("third").addComponent<Listener>();
  a.net.addListener(second);
  a.net.addListener(third);
  std::vector<std::string> thirdSaw;
  third.hook = [&](const std::string& line) { thirdSaw.push_back(line); };
  // Changes the listener list from inside a callback, while the client is still telling its
  // listeners about "connected".
  a.listener->hook = [&](const std::string& line) {
    if (line != "connected") return;
    a.net.removeListener(second);
    WorldScope s(a.world);
    a.world.destroy(third.gameObject());
  };
  ASSERT_TRUE(connect(a));
  // Removal works at once: the second listener does not hear even the event that was being
  // delivered.
  EXPECT_TRUE(second.events.empty());
  EXPECT_EQ(thirdSaw, std::vector<std::string>{"connected"});  // destroyed at the end of the frame
  a.net.disconnect();
  ASSERT_TRUE(until([&] { return a.listener->saw("disconnected 0"); }));
  EXPECT_TRUE(second.events.empty());
  // The destroyed listener heard the event under way and nothing afterwards, so the client must
  // let go of it without being told.
  EXPECT_EQ(thirdSaw.size(), 1u);
}

// "Outer" runs "Inner" at once through its own view; "Inner" disconnects the client.
class Quitter : public Component {
 public:
  void Outer(int) {
    WorldScope s(world());
    // Called from within a running call. With target All, "Inner" runs before this returns, so the
    // room is gone while "Outer" still has receivers to reach.
    client().call(*gameObject().getComponent<NetworkView>(), "Inner", CallTarget::All, {});
  }
  void Inner() { client().disconnect(); }
  const MethodTable* methods() const override {
    // Built on first use and shared by all instances. The kRemote mark is what lets a method be
    // called over the network.
    static const MethodTable table = MethodTable().add("Outer", &Quitter::Outer, kRemote).add("Inner", &Quitter::Inner, kRemote);
    return &table;
  }
};
// Notes who sent "Outer", if anyone still can be named.
class Witness : public Component {
 public:
  void Outer(int) {
    // Read during the call. A null sender is noted as 0, which is not a valid actor number.
    const Player* p = world().system<NetworkClient>()->callSender();
    seen.push_back(p ? p->actorId : 0);
  }
  const MethodTable* methods() const override {
    static const MethodTable table = MethodTable().add("Outer", &Witness::Outer, kRemote);
    return &table;
  }
  std::vector<int> seen;
};

TEST_F(NetTest, TheCallSenderOfACallThatEndedTheRoomNamesNobody) {
  startServer();
  Peer& a = addPeer("a");
  ASSERT_TRUE(create(a, "r"));
  auto& o = a.world.createObject("quitter");
  NetworkView& view = o.addComponent<NetworkView>();
  view.setViewId(7);
  // Added before the witness on purpose: components run "Outer" in this order, so the witness asks
  // for the sender after the room has ended.
  o.addComponent<Quitter>();
  Witness& witness = o.addComponent<Witness>();
  {
    WorldScope s(a.world);
    // Both components, and the nested call, run inside this statement, so the results can be
    // checked without stepping.
    ASSERT_TRUE(a.net.call(view, "Outer", CallTarget::All, {1}));
  }
  EXPECT_FALSE(a.net.isConnected());
  // The witness still runs, but gets no sender: the player who made the call went with the room,
  // and a pointer to it would dangle.
  EXPECT_EQ(witness.seen, std::vector<int>{0});
  EXPECT_EQ(a.net.callSender(), nullptr);
}

TEST_F(NetTest, TheServersStatsCountUsersRoomsAndMessages) {
  startServer();
  Peer& a = addPeer("a");
  ASSERT_TRUE(create(a, "r"));
  std::optional<proto::Stats> stats;
  // The answer comes through the callback in a later frame, so stats must stay in scope until it
  // has arrived.
  a.net.requestStats([&](const proto::Stats& s) { stats = s; });
  ASSERT_TRUE(until([&] { return stats.has_value(); }));
  EXPECT_EQ(stats->users, 1u);
  EXPECT_EQ(stats->rooms, 1u);
  // Just a lower bound, because the number of messages depends on how many frames the connection
  // took.
  EXPECT_GT(stats->messagesIn, 0u);
}

}  // namespace
}  // namespace engine::net::test

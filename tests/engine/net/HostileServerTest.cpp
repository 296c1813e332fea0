// The client against a server that sends nonsense: nothing crashes, nothing odd reaches the game.
#include "NetFixture.h"

#include <optional>
#include <set>

#include "engine/net/protocol/Enet.h"

namespace engine::net::test {
namespace {

// A bare ENet host that answers hello and then sends what the test tells it to.
class FakeServer {
 public:
  FakeServer() {
    ensureEnet();
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    // Port 0 lets the system pick a free port, so the real number has to be read back from the
    // bound socket before a client can be pointed at it.
    a.port = 0;
    host_ = enet_host_create(&a, 8, proto::kChannelCount, 0, 0);  // room for the goodbyes still going
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port = bound.port;
  }
  ~FakeServer() { enet_host_destroy(host_); }
  // Drains ENet's queue, waiting up to 1 ms for each event and returning once none arrives.
  // Nothing runs in the background, so the server accepts connections and collects messages only
  // while a test keeps calling this.
  void service() {
    ENetEvent ev;
    while (enet_host_service(host_, &ev, 1) > 0) {
      // The latest client to connect becomes the one that sends and disconnects go to, which lets
      // one server take several clients in turn.
      if (ev.type == ENET_EVENT_TYPE_CONNECT) peer_ = ev.peer;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        // One datagram can carry several messages, and one that does not decode adds nothing. A
        // received packet belongs to the receiver, so it is destroyed either way.
        if (auto ms = proto::decodeDatagram({ev.packet->data, ev.packet->dataLength}))
          for (auto& m : *ms) received.push_back(std::move(m));
        enet_packet_destroy(ev.packet);
      }
    }
  }
  // Needs a connected peer, so service() must have seen the connect first; connectToFake() gets
  // there by waiting for hello. Bytes go out unchecked, which is how malformed datagrams are sent.
  // Packets on channels other than 0 are unreliable and may be lost. ENet takes over a packet it
  // has queued, and the flush sends it without waiting for the next service().
  void sendBytes(const std::vector<std::uint8_t>& b, int channel = proto::kReliableChannel) {
    ENetPacket* p = enet_packet_create(b.data(), b.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
    enet_peer_send(peer_, static_cast<enet_uint8>(channel), p);
    enet_host_flush(host_);
  }
  void send(const proto::Message& m, int channel = proto::kReliableChannel) { sendBytes(proto::encode(m), channel); }
  // The reason travels as the data value of ENet's disconnect, not as a message of the protocol.
  void disconnect(std::uint32_t reason) {
    enet_peer_disconnect(peer_, reason);
    enet_host_flush(host_);
  }
  // The index is the position of a message's type in the proto::Message variant: the tests wait
  // for 0 as hello, 3 after joinRoom() and 4 after leaveRoom(). Reordering the variant would break
  // these numbers.
  bool got(std::size_t index) const { return count(index) > 0; }
  int count(std::size_t index) const {
    int n = 0;
    for (auto& m : received) n += m.index() == index ? 1 : 0;
    return n;
  }

  std::uint16_t port = 0;
  std::vector<proto::Message> received;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

// Player "a" against the fake server, stepped with the server serviced between steps.
class HostileServerTest : public NetTest {
 protected:
  Peer& connectToFake() {
    peers_.push_back(std::make_unique<Peer>(catalog_, "127.0.0.1:" + std::to_string(fake.port), "a", journal_));
    return connectToFake(*peers_.back());
  }
  // Plays the server's half of the handshake: wait for hello, answer with Welcome, wait until the
  // client reports itself connected. The checks here do not stop the test, since the function must
  // return a reference, so callers assert isConnected() themselves. The peer must be the first in
  // peers_, because until() steps that one's world.
  Peer& connectToFake(Peer& a) {
    a.world.loadSceneNow(1);
    EXPECT_TRUE(a.net.connectUsingSettings());
    EXPECT_TRUE(until([&] { return fake.got(0); }));  // hello
    fake.send(proto::Welcome{7});
    EXPECT_TRUE(until([&] { return a.net.isConnected(); }));
    return a;
  }
  bool until(const std::function<bool()>& done) {
    StepOptions o;
    // Client and server share this thread, so without servicing the server between steps neither
    // hello nor a join request would ever be collected.
    o.between = [&] { fake.service(); };
    return stepUntil(peers_.front()->world, done, o);
  }
  FakeServer fake;
};

TEST_F(HostileServerTest, NonsenseFromTheServerIsIgnored) {
  Peer& a = connectToFake();
  ASSERT_TRUE(a.net.isConnected());

  ScopedLogCapture quiet;
  fake.sendBytes({0x03, 0xff, 0x00});  // garbage
  fake.sendBytes({0x05, 0x01});        // truncated
  fake.send(proto::Joined{"r", 4, 1, {{1, "a", ""}}});  // nobody asked to join
  fake.send(proto::Left{});
  fake.send(proto::PlayerEntered{{2, "ghost", ""}});
  fake.send(proto::PlayerLeft{9});
  fake.send(proto::Instantiate{2, "Body", {}, {}, 0, {200001}});
  // View 5 and "Say" do work once the client is in a room, as the next test shows, so here it is
  // being outside a room that stops the call.
  fake.send(proto::Call{2, 5, "Say", CallTarget::All, {std::string("x"), std::int32_t{1}}});
  fake.send(proto::Sync{200001, {1, 2, 3}}, proto::kSyncChannel);
  fake.send(proto::RoomList{{{"r", 4, 1}}});  // not in the lobby
  fake.send(proto::Stats{});                  // never asked for
  fake.send(proto::JoinRoom{"r", "x"});       // a client's message
  // There is no event to wait for when nothing should happen, so a fixed number of frames gives
  // the messages time to arrive.
  frames(30);
  EXPECT_EQ(a.listener->events, std::vector<std::string>{"connected"});
  EXPECT_TRUE(linesOf("a:").empty());
  EXPECT_FALSE(a.net.inRoom());

  // Then a real join, with a body whose views do not match the template, and one that does.
  ASSERT_TRUE(a.net.joinRoom("r"));
  // Waiting for the join request makes the next Joined an answer, unlike the unrequested one
  // above.
  ASSERT_TRUE(until([&] { return fake.got(3); }));
  fake.send(proto::Joined{"r", 4, 1, {{1, "a", ""}, {2, "b", ""}}});
  fake.send(proto::Instantiate{2, "Body", {}, {}, 0, {200001}});
  // The two view ids are right this time, so the NaN position is the reason for refusal.
  fake.send(proto::Instantiate{2, "Body", {NAN, 0, 0}, {}, 0, {200001, 200002}});
  fake.send(proto::Instantiate{2, "Body", {4, 5, 6}, {0, 0, 0, 0}, 0, {200003, 200004}});
  // ENet keeps order within a channel, not between channels, so this may arrive before or after
  // the body. The position checked below must hold in both cases.
  fake.send(proto::Sync{200003, {1, 2, 3}}, proto::kSyncChannel);  // malformed sync data
  // The reliable channel delivers in order, so once 200003 exists the two bodies sent before it
  // have been handled, and the missing 200001 means refused rather than late.
  ASSERT_TRUE(until([&] { return a.net.findView(200003) != nullptr; }));
  frames(10);
  EXPECT_EQ(a.net.findView(200001), nullptr);
  EXPECT_EQ(a.net.findView(200003)->transform().position(), (Vec3{4, 5, 6}));
  EXPECT_EQ(a.net.findView(200003)->transform().rotation(), Quat::identity());  // zero became identity
  EXPECT_EQ(a.listener->events, (std::vector<std::string>{"connected", "joined"}));
}

TEST_F(HostileServerTest, AServerCannotHandOutImpossibleActorsViewIdsOrPlayers) {
  Peer& a = connectToFake();
  ASSERT_TRUE(a.net.isConnected());
  ASSERT_TRUE(a.net.joinRoom("r"));
  ASSERT_TRUE(until([&] { return fake.got(3); }));

  ScopedLogCapture quiet;
  // Actor numbers whose view ids would not fit.
  for (std::int32_t actor : {0, -1, proto::kMaxActorId + 1, 2000000000})
    fake.send(proto::Joined{"r", 4, actor, {{actor, "a", ""}}});
  frames(10);
  EXPECT_FALSE(a.net.inRoom());
  // No second joinRoom() is made: the four refused answers must leave the request open for this
  // valid one.
  fake.send(proto::Joined{"r", 4, 1, {{1, "a", ""}, {2, "b", ""}}});
  ASSERT_TRUE(until([&] { return a.net.inRoom(); }));
  EXPECT_EQ(a.net.localPlayer()->actorId, 1);

  // View ids go by actor in blocks of 100000: 200003 is the third of actor 2, 100001 belongs to
  // actor 1 and 300001 to actor 3. Each list has the two ids a body needs, so the count is not
  // what fails. In the first, 200010 is acceptable by itself, yet one bad id must refuse the whole
  // body.
  const std::vector<std::vector<std::int32_t>> refused = {
      {5, 200010},            // the chat's scene view
      {100001, 100002},       // the local player's own range
      {300001, 300002},       // another player's range
      {200000, 200001},       // the sender's number itself
      {200011, 200011},       // twice the same
  };
  // Refused bodies are placed at 9,9,9 and the good one at 4,5,6, so the position check below
  // tells which of them owns 200003.
  for (const auto& ids : refused) fake.send(proto::Instantiate{2, "Body", {9, 9, 9}, {}, 0, ids});
  fake.send(proto::Instantiate{2, "Body", {4, 5, 6}, {}, 0, {200003, 200004}});
  fake.send(proto::Instantiate{2, "Body", {9, 9, 9}, {}, 0, {200003, 200005}});  // 200003 is in use
  ASSERT_TRUE(until([&] { return a.net.findView(200003) != nullptr; }));
  frames(10);
  for (std::int32_t id : {200010, 100001, 300001, 200001, 200011, 200005}) EXPECT_EQ(a.net.findView(id), nullptr) << id;
  EXPECT_EQ(a.net.findView(200003)->transform().position(), (Vec3{4, 5, 6}));
  // The refused body that claimed id 5 must not have displaced the scene's own view.
  ASSERT_NE(a.net.findView(5), nullptr);
  EXPECT_EQ(a.net.findView(5)->gameObject().name(), "Chat");
  fake.send(proto::Call{2, 5, "Say", CallTarget::Others, {std::string("hi"), std::int32_t{1}}});
  ASSERT_TRUE(until([&] { return !linesOf("a:").empty(); }));
  EXPECT_EQ(linesOf("a:"), std::vector<std::string>{"a:chat1.Say(hi,1)<-2"});

  // Players beyond the room's limit of 4, or with impossible numbers, are not heard of.
  for (std::int32_t actor : {0, -3, proto::kMaxActorId + 1}) fake.send(proto::PlayerEntered{{actor, "odd", ""}});
  // Players 1 and 2 are already in the room, so of these 297 arrivals 3 and 4 take the last two
  // seats and 5 to 299 are dropped.
  for (std::int32_t actor = 3; actor < 300; ++actor) fake.send(proto::PlayerEntered{{actor, "many", ""}});
  ASSERT_TRUE(until([&] { return a.listener->count("entered many") >= 2; }));
  frames(10);
  EXPECT_EQ(a.net.currentRoom()->playerCount(), 4);
  EXPECT_EQ(a.listener->count("entered many"), 2);
  EXPECT_EQ(a.listener->count("entered odd"), 0);
}

// The room a client believes it is in always holds itself, each player once, within the limit.
TEST_F(HostileServerTest, AJoinedListIsTakenOnlyAsFarAsItMakesSense) {
  Peer& a = connectToFake();
  ASSERT_TRUE(a.net.isConnected());
  struct Case {
    const char* what;
    proto::Joined joined;
    std::vector<std::string> players;  // nicknames, the local one marked with '*'
  };
  // Players keep the order of the list and the first entry for a number wins. If the local player
  // is missing it is added last under its own nickname, "a". In the third case the limit is 2: "c"
  // takes one seat, the repeated 3 and the numbers 0 and -4 are dropped, and "e" is passed over
  // although it comes before "me", because the other seat is kept for the local player.
  const std::vector<Case> cases = {
      {"self missing", {"r", 4, 1, {{2, "b", ""}}}, {"b", "a*"}},
      {"nobody at all", {"r", 4, 1, {}}, {"a*"}},
      {"duplicates, impossible numbers, over the limit",
       {"r", 2, 1, {{3, "c", ""}, {3, "c again", ""}, {0, "zero", ""}, {-4, "minus", ""}, {5, "e", ""}, {1, "me", ""}}},
       {"c", "me*"}},
      {"self twice", {"r", 4, 1, {{1, "me", ""}, {1, "me again", ""}}}, {"me*"}},
  };
  ScopedLogCapture quiet;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Received messages pile up over the cases, so each round waits for the count to grow; got(3)
    // would already be true from the first round.
    const int joins = fake.count(3), leaves = fake.count(4);
    ASSERT_TRUE(a.net.joinRoom("r"));
    ASSERT_TRUE(until([&] { return fake.count(3) > joins; }));
    fake.send(k.joined);
    ASSERT_TRUE(until([&] { return a.net.inRoom(); }));
    std::vector<std::string> players;
    for (const Player& p : a.net.currentRoom()->players()) players.push_back(p.nickname + (p.isLocal ? "*" : ""));
    EXPECT_EQ(players, k.players);
    ASSERT_NE(a.net.localPlayer(), nullptr);
    EXPECT_EQ(a.net.localPlayer()->actorId, 1);
    ASSERT_TRUE(a.net.leaveRoom());
    ASSERT_TRUE(until([&] { return fake.count(4) > leaves; }));
    fake.send(proto::Left{});
    ASSERT_TRUE(until([&] { return !a.net.inRoom(); }));
  }
}

// A call runs only as a member of the room sent it, and reaches its sender only when the sender
// asked for it back.
TEST_F(HostileServerTest, ACallFromNobodyOrBackToASenderThatDidNotAskIsIgnored) {
  Peer& a = connectToFake();
  ASSERT_TRUE(a.net.joinRoom("r"));
  ASSERT_TRUE(until([&] { return fake.got(3); }));
  fake.send(proto::Joined{"r", 4, 1, {{1, "a", ""}, {2, "b", ""}}});
  ASSERT_TRUE(until([&] { return a.net.inRoom(); }));
  // The sender is whatever the server claims, so the same helper can speak for member 2, for the
  // client itself or for a number not in the room.
  auto say = [&](std::int32_t sender, CallTarget target, const char* text) {
    fake.send(proto::Call{sender, 5, "Say", target, {std::string(text), std::int32_t{1}}});
  };
  say(9, CallTarget::Others, "nobody");
  say(0, CallTarget::AllViaServer, "zero");
  // With All and AllBuffered the caller has already run the call locally, so an echo would run it
  // twice. The ViaServer targets wait for the server's copy, which is why both "back" calls are
  // expected.
  say(1, CallTarget::All, "ran at once already");
  say(1, CallTarget::AllBuffered, "ran at once already");
  say(1, CallTarget::Others, "for the others");
  say(1, CallTarget::OthersBuffered, "for the others");
  say(1, CallTarget::AllViaServer, "back");
  say(1, CallTarget::AllBufferedViaServer, "back");
  say(2, CallTarget::Others, "from b");
  // Three calls are due, two "back" and one "from b". The extra frames let a wrongly accepted one
  // show up as a fourth line.
  ASSERT_TRUE(until([&] { return linesOf("a:").size() >= 3; }));
  frames(10);
  EXPECT_EQ(linesOf("a:"), (std::vector<std::string>{"a:chat1.Say(back,1)<-1", "a:chat1.Say(back,1)<-1",
                                                      "a:chat1.Say(from b,1)<-2"}));
}

// Each way a connection ends reaches the game as its own cause.
TEST_F(HostileServerTest, EachWayAConnectionEndsHasItsCause) {
  struct Case {
    const char* what;
    std::optional<proto::DisconnectReason> reason;  // none: the server stops answering
    int cause;
  };
  const std::vector<Case> cases = {
      {"user limit", proto::DisconnectReason::UserLimit, kUserLimit},
      {"other protocol", proto::DisconnectReason::ProtocolVersion, kRefusedVersion},
      {"rule broken", proto::DisconnectReason::RuleBroken, kCutOff},
      {"server closing", proto::DisconnectReason::ServerClosing, kConnectionLost},
      {"a reason of a newer server", static_cast<proto::DisconnectReason>(77), kConnectionLost},
      {"no answer", std::nullopt, kTimedOut},
  };
  std::set<int> causes;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The new peer has to be first in peers_ for until() to step it, and an old hello left in
    // received would end the wait for the new one too early.
    peers_.clear();
    fake.received.clear();
    peers_.push_back(std::make_unique<Peer>(catalog_, "127.0.0.1:" + std::to_string(fake.port), "a", journal_));
    Peer& a = *peers_.back();
    // Keeps the "no answer" case short; it is set before connecting.
    a.net.settings().timeoutSeconds = 0.5;
    Peer& connected = connectToFake(a);
    ASSERT_TRUE(connected.net.isConnected());
    const std::string expected = "disconnected " + std::to_string(k.cause);
    if (k.reason) {
      fake.disconnect(static_cast<std::uint32_t>(*k.reason));
      // Any second event also ends the wait, so a wrong cause shows up in the comparison below
      // instead of as a wait that ran out.
      ASSERT_TRUE(until([&] { return a.listener->saw(expected) || a.listener->events.size() > 1; }));
    } else {
      // Only the client steps: the fake server's socket goes unserviced.
      ASSERT_TRUE(stepUntil(a.world, [&] { return a.listener->events.size() > 1; }));
    }
    EXPECT_EQ(a.listener->events, (std::vector<std::string>{"connected", expected}));
    EXPECT_FALSE(a.net.isConnected());
    causes.insert(k.cause);
  }
  // Six cases give five causes, because a closing server and the unknown reason 77 both count as a
  // lost connection.
  EXPECT_EQ(causes.size(), cases.size() - 1);
  EXPECT_EQ(causes.count(kNoCause) + causes.count(kUnreachable), 0u);
}

}  // namespace
}  // namespace engine::net::test

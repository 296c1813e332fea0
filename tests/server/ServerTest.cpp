#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "RawClient.h"
#include "server/Server.h"

namespace server {
namespace {

// A UDP relay between one client and the server that drops the client's datagrams holding the
// last fragment of a packet (told apart by its length of one byte), so that no packet it sends
// in fragments is ever whole at the server.
class FragmentEater {
 public:
  explicit FragmentEater(std::uint16_t serverPort) {
    front_ = socket(AF_INET, SOCK_DGRAM, 0);
    back_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(front_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(front_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    a.sin_port = htons(serverPort);
    connect(back_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    thread_ = std::thread([this] { run(); });
  }
  ~FragmentEater() {
    stop_ = true;
    thread_.join();
    close(front_);
    close(back_);
  }
  std::uint16_t port = 0;
  std::atomic<int> eaten{0};

 private:
  static std::uint16_t read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
  static bool holdsLastFragment(const std::uint8_t* d, std::size_t n) {
    if (n < 2) return false;
    std::size_t pos = (read16(d) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    while (pos + 4 <= n) {
      const std::uint8_t number = d[pos] & ENET_PROTOCOL_COMMAND_MASK;
      const std::size_t size = enet_protocol_command_size(number);
      if (size == 0 || pos + size > n) return false;
      std::size_t data = 0;
      switch (number) {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: data = read16(d + pos + 4); break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: data = read16(d + pos + 6); break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
          if (read16(d + pos + 6) == 1) return true;
          data = read16(d + pos + 6);
          break;
        default: break;
      }
      pos += size + data;
    }
    return false;
  }
  void run() {
    sockaddr_in client{};
    socklen_t clientLen = 0;
    std::vector<std::uint8_t> buf(65536);
    while (!stop_) {
      pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
      if (poll(fds, 2, 5) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        clientLen = sizeof client;
        const ssize_t n = recvfrom(front_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&client), &clientLen);
        if (n > 0 && holdsLastFragment(buf.data(), static_cast<std::size_t>(n)))
          ++eaten;
        else if (n > 0)
          send(back_, buf.data(), static_cast<std::size_t>(n), 0);
      }
      if ((fds[1].revents & POLLIN) && clientLen > 0) {
        const ssize_t n = recv(back_, buf.data(), buf.size(), 0);
        if (n > 0) sendto(front_, buf.data(), static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&client), clientLen);
      }
    }
  }
  int front_ = -1, back_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

using test::RawClient;
using proto::DisconnectReason;

class ServerTest : public ::testing::Test {
 protected:
  void start(ServerOptions o = {}) {
    o.bind = "127.0.0.1";
    o.port = 0;
    server_ = std::make_unique<ServerThread>(o);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }
  std::uint16_t port() const { return server_->port(); }
  std::unique_ptr<ServerThread> server_;
};

TEST_F(ServerTest, RefusesBeyondTheUserLimitAndOtherProtocolsWithTheirReason) {
  ServerOptions o;
  o.maxUsers = 2;
  start(o);
  RawClient a(port()), b(port());
  ASSERT_TRUE(a.enter("", false));
  ASSERT_TRUE(b.enter("", false));
  RawClient c(port());
  ASSERT_TRUE(c.waitDisconnected());
  EXPECT_EQ(c.reason, static_cast<std::uint32_t>(DisconnectReason::UserLimit));
  EXPECT_TRUE(c.received.empty());
  // A place freed is a place taken.
  b.send(proto::StatsRequest{});
  ASSERT_TRUE(b.waitFor<proto::Stats>());
  EXPECT_EQ(b.last<proto::Stats>()->users, 2u);
}

TEST_F(ServerTest, ASocketThatNeverSaysHelloLosesItsPlace) {
  ServerOptions o;
  o.maxUsers = 1;
  o.limits.helloSeconds = 0.2;
  start(o);
  RawClient silent(port());
  ASSERT_TRUE(silent.waitConnected());
  ASSERT_TRUE(silent.waitDisconnected());
  EXPECT_EQ(silent.reason, static_cast<std::uint32_t>(DisconnectReason::RuleBroken));
  RawClient next(port());
  ASSERT_TRUE(next.enter("", false));
}

// A rule breaker that never acknowledges its goodbye holds no place meanwhile.
TEST_F(ServerTest, ACutOffPeerHoldsNoPlaceWhileItSaysGoodbye) {
  ServerOptions o;
  o.maxUsers = 1;
  start(o);
  RawClient breaker(port());
  ASSERT_TRUE(breaker.waitConnected());
  breaker.sendBytes({0x05, 0xde, 0xad, 0xbe, 0xef, 0x00});
  // `breaker` is not serviced again, so the server hears nothing back from it.
  RawClient next(port());
  ASSERT_TRUE(next.enter("", false)) << "reason " << next.reason;
}

// One address may hold only its share of connections that have not said hello, and open only so
// many a second; those beyond are told the server is full, and other addresses are not touched.
TEST_F(ServerTest, OneAddressHoldsOnlyItsShareOfPendingConnectionsAndConnectRate) {
  struct Case {
    const char* what;
    int maxPending;
    double rate;
    bool greet;  // the first ones say hello, so that only the rate can refuse
  };
  for (const Case& k : {Case{"pending", 2, 1000, false}, Case{"rate", 1000, 1, true}}) {
    SCOPED_TRACE(k.what);
    ServerOptions o;
    o.maxPendingPerAddress = k.maxPending;
    o.connectsPerSecond = k.rate;
    start(o);
    std::vector<std::unique_ptr<RawClient>> first;
    for (int i = 0; i < 2; ++i) {
      first.push_back(std::make_unique<RawClient>(port(), proto::kProtocolVersion, "127.0.0.2"));
      if (k.greet) ASSERT_TRUE(first.back()->enter("", false));
      else ASSERT_TRUE(first.back()->waitConnected());
      first.back()->flush();  // acknowledges the handshake, which makes it a connection at the server
    }
    RawClient beyond(port(), proto::kProtocolVersion, "127.0.0.2");
    ASSERT_TRUE(beyond.waitDisconnected());
    EXPECT_EQ(beyond.reason, static_cast<std::uint32_t>(DisconnectReason::UserLimit));
    RawClient other(port(), proto::kProtocolVersion, "127.0.0.3");
    EXPECT_TRUE(other.enter("", false));
    for (auto& c : first) EXPECT_FALSE(c->disconnected);
  }
}

TEST_F(ServerTest, RefusesAnotherProtocolVersion) {
  start();
  RawClient old(port(), proto::kProtocolVersion - 1);
  ASSERT_TRUE(old.waitDisconnected());
  EXPECT_EQ(old.reason, static_cast<std::uint32_t>(DisconnectReason::ProtocolVersion));
}

// Each way of breaking the rules cuts the sender off, and the room goes on for the others.
TEST_F(ServerTest, RuleBreakersAreCutOffWhileTheRoomPlaysOn) {
  struct Case {
    const char* what;
    std::function<void(RawClient&)> act;
  };
  const std::vector<Case> cases = {
      {"garbage datagram", [](RawClient& c) { c.sendBytes({0x05, 0xde, 0xad, 0xbe, 0xef, 0x00}); }},
      {"truncated message", [](RawClient& c) {
         auto f = proto::encode(proto::JoinRoom{"room", "x"});
         f.pop_back();
         c.sendBytes(f);
       }},
      {"oversized length", [](RawClient& c) { c.sendBytes({0xff, 0xff, 0x7f, 0x00}); }},
      {"server message", [](RawClient& c) { c.send(proto::Welcome{1}); }},
      {"second hello", [](RawClient& c) { c.send(proto::Hello{"1", "eu"}); }},
      {"room message on the sync channel", [](RawClient& c) { c.send(proto::LeaveRoom{}, proto::kSyncChannel); }},
      {"view ids of another player", [](RawClient& c) {
         c.send(proto::Instantiate{0, "PP", {}, {}, 0, {1 * proto::kViewIdsPerPlayer + 1}});
       }},
      {"sync of another player's view", [](RawClient& c) {
         c.send(proto::Sync{1 * proto::kViewIdsPerPlayer + 1, {1}}, proto::kSyncChannel);
       }},
      {"removing another player's calls", [](RawClient& c) {
         c.send(proto::RemoveCalls{1 * proto::kViewIdsPerPlayer + 1, ""});
       }},
      {"message flood", [](RawClient& c) {
         std::vector<std::uint8_t> burst;
         for (int i = 0; i < 700; ++i) proto::encode(proto::JoinLobby{}, burst);
         c.sendBytes(burst);
       }},
  };
  start();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string room = std::string("room ") + k.what;
    RawClient owner(port()), friendly(port()), rogue(port());
    ASSERT_TRUE(owner.enter(room, true));
    owner.send(proto::Instantiate{0, "PP", {}, {}, 0, {proto::kViewIdsPerPlayer + 1}});
    ASSERT_TRUE(friendly.enter(room, false));
    ASSERT_TRUE(rogue.enter(room, false));
    ASSERT_TRUE(owner.waitFor<proto::PlayerEntered>(2));

    k.act(rogue);
    ASSERT_TRUE(rogue.waitDisconnected());
    EXPECT_EQ(rogue.reason, static_cast<std::uint32_t>(DisconnectReason::RuleBroken));
    ASSERT_TRUE(owner.waitFor<proto::PlayerLeft>());
    EXPECT_EQ(owner.last<proto::PlayerLeft>()->actorId, 3);

    owner.send(proto::Call{0, proto::kViewIdsPerPlayer + 1, "B", proto::CallTarget::Others, {1.5f}});
    ASSERT_TRUE(friendly.waitFor<proto::Call>());
    EXPECT_EQ(friendly.last<proto::Call>()->sender, 1);
    EXPECT_FALSE(friendly.disconnected);
    EXPECT_FALSE(owner.disconnected);
  }
}

TEST_F(ServerTest, CallsToUnknownViewsAreDroppedWithoutPunishment) {
  start();
  RawClient a(port()), b(port());
  ASSERT_TRUE(a.enter("r", true));
  ASSERT_TRUE(b.enter("r", false));
  b.send(proto::Call{0, 7 * proto::kViewIdsPerPlayer + 3, "B", proto::CallTarget::All, {}});
  b.send(proto::Call{0, 12, "GetMessage", proto::CallTarget::Others, {std::string("x"), std::int32_t{0}}});
  ASSERT_TRUE(a.waitFor<proto::Call>());
  EXPECT_EQ(a.last<proto::Call>()->viewId, 12);  // the scene view's call, not the unknown one
  EXPECT_EQ(a.count<proto::Call>(), 1);
  EXPECT_FALSE(b.disconnected);
}

TEST_F(ServerTest, AFullEventCacheRefusesTheEventNotTheRoom) {
  ServerOptions o;
  o.limits.maxCacheEvents = 3;
  start(o);
  RawClient a(port());
  ASSERT_TRUE(a.enter("r", true));
  a.send(proto::Instantiate{0, "PP", {}, {}, 0, {proto::kViewIdsPerPlayer + 1}});
  for (int i = 0; i < 4; ++i)
    a.send(proto::Call{0, proto::kViewIdsPerPlayer + 1, "m", proto::CallTarget::OthersBuffered, {std::int32_t{i}}});
  ASSERT_TRUE(a.waitFor<proto::Refused>(2));
  EXPECT_EQ(a.last<proto::Refused>()->code, proto::ErrorCode::CacheFull);
  RawClient late(port());
  ASSERT_TRUE(late.enter("r", false));
  ASSERT_TRUE(late.waitFor<proto::Call>(2));
  late.pump(20);
  ASSERT_EQ(late.count<proto::Call>(), 2);  // the instantiation and the first two calls fit
  EXPECT_EQ(std::get<std::int32_t>(late.last<proto::Call>()->args[0]), 1);
  EXPECT_FALSE(a.disconnected);
  // Removing buffered calls makes room again.
  a.send(proto::RemoveCalls{proto::kViewIdsPerPlayer + 1, "m"});
  a.send(proto::Call{0, proto::kViewIdsPerPlayer + 1, "m", proto::CallTarget::OthersBuffered, {std::int32_t{9}}});
  ASSERT_TRUE(late.waitFor<proto::Call>(3));
  RawClient later(port());
  ASSERT_TRUE(later.enter("r", false));
  ASSERT_TRUE(later.waitFor<proto::Call>());
  later.pump(20);
  EXPECT_EQ(later.count<proto::Call>(), 1);
  EXPECT_EQ(std::get<std::int32_t>(later.last<proto::Call>()->args[0]), 9);
  EXPECT_EQ(a.count<proto::Refused>(), 2);
}

// One member that buffers without end fills only its own share of the cache: the others still
// spawn and buffer, and a late joiner gets all of it.
TEST_F(ServerTest, AMemberCannotFillTheEventCacheForEveryone) {
  ServerOptions o;
  o.limits.maxCacheEvents = 12;  // a share of 12 / 10 players, raised to the floor of 4
  o.limits.minCacheShareEvents = 4;
  start(o);
  RawClient greedy(port()), other(port());
  ASSERT_TRUE(greedy.enter("r", true));
  ASSERT_TRUE(other.enter("r", false));
  const std::int32_t greedyView = proto::kViewIdsPerPlayer + 1, otherView = 2 * proto::kViewIdsPerPlayer + 1;
  greedy.send(proto::Instantiate{0, "PP", {}, {}, 0, {greedyView}});
  for (int i = 0; i < 15; ++i)
    greedy.send(proto::Call{0, greedyView, "m", proto::CallTarget::OthersBuffered, {std::int32_t{i}}});
  ASSERT_TRUE(other.waitFor<proto::Call>());
  ASSERT_TRUE(greedy.waitFor<proto::Refused>(2));
  EXPECT_EQ(greedy.last<proto::Refused>()->code, proto::ErrorCode::CacheFull);
  other.send(proto::Instantiate{0, "PP", {}, {}, 0, {otherView}});
  other.send(proto::Call{0, otherView, "m", proto::CallTarget::OthersBuffered, {std::int32_t{7}}});
  ASSERT_TRUE(greedy.waitFor<proto::Instantiate>());
  EXPECT_EQ(other.count<proto::Refused>(), 0);

  RawClient late(port());
  ASSERT_TRUE(late.enter("r", false));
  ASSERT_TRUE(late.waitFor<proto::Instantiate>(2));
  late.pump(20);
  EXPECT_EQ(late.count<proto::Instantiate>(), 2) << "both bodies reach the joiner";
  EXPECT_EQ(late.count<proto::Call>(), 4) << "the greedy member's first three calls and the other's one";
  EXPECT_EQ(std::get<std::int32_t>(late.last<proto::Call>()->args[0]), 7);
  EXPECT_FALSE(greedy.disconnected);
}

// A client that takes in nothing of what it is sent (here: never reads its socket, so never
// acknowledges) while asking for more is cut off once the server holds too much for it; a
// joiner that reads gets the same cache and stays.
TEST_F(ServerTest, AClientThatFallsTooFarBehindIsCutOffWhileReadersStay) {
  ServerOptions o;
  o.limits.maxBacklogBytes = 64 * 1024;
  start(o);
  RawClient a(port());
  ASSERT_TRUE(a.enter("r", true));
  const std::int32_t view = proto::kViewIdsPerPlayer + 1;
  a.send(proto::Instantiate{0, "PP", {}, {}, 0, {view}});
  // Some 40 KB of buffered calls: below the bound once, above it twice.
  for (int i = 0; i < 40; ++i)
    a.send(proto::Call{0, view, "m", proto::CallTarget::OthersBuffered, {std::string(1000, 'x')}});
  a.send(proto::StatsRequest{});
  ASSERT_TRUE(a.waitFor<proto::Stats>());

  RawClient reader(port()), rogue(port());
  ASSERT_TRUE(reader.enter("", false));
  ASSERT_TRUE(rogue.enter("", false));
  std::vector<std::uint8_t> again;
  for (int i = 0; i < 3; ++i) {
    proto::encode(proto::JoinRoom{"r", "rogue"}, again);
    proto::encode(proto::LeaveRoom{}, again);
  }
  rogue.sendBytes(again);  // sent, and from now on not read
  reader.send(proto::JoinRoom{"r", "reader"});
  ASSERT_TRUE(reader.waitFor<proto::Call>(40));
  // The rogue's requests reached the server before the reader's; it reads again only now.
  ASSERT_TRUE(rogue.waitDisconnected());
  EXPECT_EQ(rogue.reason, static_cast<std::uint32_t>(DisconnectReason::RuleBroken));
  a.send(proto::Call{0, view, "B", proto::CallTarget::Others, {std::int32_t{1}}});
  ASSERT_TRUE(reader.pumpUntil([&] { return reader.last<proto::Call>()->method == "B"; }));
  EXPECT_FALSE(reader.disconnected);
  EXPECT_FALSE(a.disconnected);
}

// A client that sends datagrams in fragments and keeps the last one back is cut off once the
// server holds too much of them, while the room plays on.
TEST_F(ServerTest, AClientThatHoldsBackFragmentsIsCutOff) {
  ServerOptions o;
  o.limits.maxIncompleteBytes = 256 * 1024;
  start(o);
  RawClient a(port());
  ASSERT_TRUE(a.enter("r", true));
  FragmentEater eater(port());
  RawClient rogue(eater.port);
  ASSERT_TRUE(rogue.enter("r", false));
  // Forty datagrams of eight full fragments and one of a single byte, none of them ever whole.
  constexpr std::size_t kFragment = ENET_HOST_DEFAULT_MTU - sizeof(ENetProtocolHeader) - sizeof(ENetProtocolSendFragment);
  for (int i = 0; i < 40; ++i) rogue.sendBytes(std::vector<std::uint8_t>(8 * kFragment + 1, 0x55), proto::kReliableChannel, false);
  rogue.flush();
  ASSERT_TRUE(rogue.waitDisconnected());
  EXPECT_EQ(rogue.reason, static_cast<std::uint32_t>(DisconnectReason::RuleBroken));
  EXPECT_GT(eater.eaten.load(), 0);
  ASSERT_TRUE(a.waitFor<proto::PlayerLeft>());
  a.send(proto::StatsRequest{});
  ASSERT_TRUE(a.waitFor<proto::Stats>());
  EXPECT_FALSE(a.disconnected);
}

TEST_F(ServerTest, NamesWithControlCharactersAreRefused) {
  start();
  RawClient a(port());
  ASSERT_TRUE(a.enter("", false));
  a.send(proto::CreateRoom{"r", "evil\x1b[2J", true, true, 4, false});
  ASSERT_TRUE(a.waitFor<proto::CreateFailed>());
  EXPECT_EQ(a.last<proto::CreateFailed>()->code, proto::ErrorCode::InvalidName);
  a.send(proto::CreateRoom{"line\nbreak", "ok", true, true, 4, false});
  ASSERT_TRUE(a.waitFor<proto::CreateFailed>(2));
  a.send(proto::JoinRoom{"r", "tab\there"});
  ASSERT_TRUE(a.waitFor<proto::JoinFailed>());
  EXPECT_EQ(a.last<proto::JoinFailed>()->code, proto::ErrorCode::InvalidName);
  EXPECT_FALSE(a.disconnected);
}

TEST_F(ServerTest, AnswersStatsWithItsCpuTime) {
  start();
  RawClient a(port());
  ASSERT_TRUE(a.enter("r", true));
  a.send(proto::StatsRequest{});
  ASSERT_TRUE(a.waitFor<proto::Stats>());
  const proto::Stats s = *a.last<proto::Stats>();
  EXPECT_EQ(s.users, 1u);
  EXPECT_EQ(s.rooms, 1u);
  EXPECT_GE(s.messagesIn, 3u);
  EXPECT_GE(s.messagesOut, 2u);
  EXPECT_GT(s.cpuUserMicros + s.cpuSystemMicros, 0u);
}

TEST_F(ServerTest, DropsAClientThatStopsAnswering) {
  ServerOptions o;
  o.timeoutSeconds = 0.5;
  start(o);
  RawClient a(port());
  ASSERT_TRUE(a.enter("r", true));
  {
    RawClient b(port());
    ASSERT_TRUE(b.enter("r", false));
    // b is never serviced again: no acknowledgements, no goodbyes.
    ASSERT_TRUE(a.waitFor<proto::PlayerEntered>());
    ASSERT_TRUE(a.waitFor<proto::PlayerLeft>());
  }
}

// What a pass has for a peer goes out in as few datagrams as the size limit allows, each within
// it, every channel on its own, in the sender's order.
TEST_F(ServerTest, BatchesKeepOrderAndTheSizeLimitWithEachChannelApart) {
  start();
  RawClient a(port()), b(port());
  ASSERT_TRUE(a.enter("r", true));
  const std::int32_t view = proto::kViewIdsPerPlayer + 1;
  a.send(proto::Instantiate{0, "PP", {}, {}, 0, {view}});
  ASSERT_TRUE(b.enter("r", false));
  ASSERT_TRUE(b.waitFor<proto::Instantiate>());
  const std::size_t firstMessage = b.received.size(), firstDatagram = b.datagrams.size();

  constexpr int kCalls = 300, kSyncs = 200;
  proto::DatagramBuilder calls, syncs;
  for (int i = 0; i < kCalls; ++i) calls.add(proto::Call{0, view, "B", proto::CallTarget::Others, {std::int32_t{i}}});
  for (int i = 0; i < kSyncs; ++i)
    syncs.add(proto::Sync{view, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}});
  for (auto& d : calls.take()) a.sendBytes(std::move(d), proto::kReliableChannel, false);
  for (auto& d : syncs.take()) a.sendBytes(std::move(d), proto::kSyncChannel, false);
  a.flush();
  ASSERT_TRUE(b.waitFor<proto::Call>(kCalls));
  // Sync is unreliable: take what comes, on loopback usually all of it.
  b.pumpUntil([&] { return b.count<proto::Sync>() >= kSyncs; }, std::chrono::seconds(1));

  int nextCall = 0, lastSync = -1, syncsSeen = 0;
  for (std::size_t i = firstMessage; i < b.received.size(); ++i) {
    if (auto* c = std::get_if<proto::Call>(&b.received[i])) {
      EXPECT_EQ(b.channels[i], proto::kReliableChannel);
      EXPECT_EQ(std::get<std::int32_t>(c->args.at(0)), nextCall++);
    } else if (auto* y = std::get_if<proto::Sync>(&b.received[i])) {
      EXPECT_EQ(b.channels[i], proto::kSyncChannel);
      const int n = y->data.at(0) | (y->data.at(1) << 8);
      EXPECT_GT(n, lastSync);  // sequenced: never an older state after a newer one
      lastSync = n;
      ++syncsSeen;
    }
  }
  EXPECT_EQ(nextCall, kCalls);
  EXPECT_GT(syncsSeen, 0);
  int reliable = 0, sync = 0;
  for (std::size_t i = firstDatagram; i < b.datagrams.size(); ++i) {
    EXPECT_LE(b.datagrams[i].bytes, proto::kBatchLimit);
    ++(b.datagrams[i].channel == proto::kReliableChannel ? reliable : sync);
  }
  // About 19 bytes a message: some five full datagrams of calls and three of sync, more only when
  // the burst reaches the server over several passes.
  EXPECT_LE(reliable, kCalls / 10);
  EXPECT_LE(sync, kSyncs / 10);
  EXPECT_FALSE(a.disconnected);
}

// A late joiner's cache, larger than one datagram, arrives whole and in order before anything
// live, also when the joiner's request and live calls reach the server in one pass.
TEST_F(ServerTest, ALateJoinerGetsTheWholeCacheBeforeLiveCallsOfTheSamePass) {
  start();
  RawClient a(port()), late(port());
  ASSERT_TRUE(a.enter("r", true));
  ASSERT_TRUE(late.enter("", false));
  const std::int32_t view = proto::kViewIdsPerPlayer + 1;
  constexpr int kCached = 150, kLive = 100;
  proto::DatagramBuilder cached;
  cached.add(proto::Instantiate{0, "PP", {}, {}, 0, {view}});
  for (int i = 0; i < kCached; ++i)
    cached.add(proto::Call{0, view, "m", proto::CallTarget::OthersBuffered, {std::int32_t{i}}});
  for (auto& d : cached.take()) a.sendBytes(std::move(d), proto::kReliableChannel, false);
  a.send(proto::StatsRequest{});
  ASSERT_TRUE(a.waitFor<proto::Stats>());  // the cache is in place

  late.send(proto::JoinRoom{"r", "late"});
  for (int i = 0; i < kLive; ++i)
    a.sendBytes(proto::encode(proto::Call{0, view, "B", proto::CallTarget::Others, {std::int32_t{i}}}),
                proto::kReliableChannel, false);
  a.flush();
  ASSERT_TRUE(late.waitFor<proto::Joined>());
  a.send(proto::Call{0, view, "B", proto::CallTarget::Others, {std::int32_t{kLive}}});
  ASSERT_TRUE(late.pumpUntil([&] {
    const auto* c = late.last<proto::Call>();
    return c && c->method == "B" && std::get<std::int32_t>(c->args.at(0)) == kLive;
  }));

  std::vector<std::string> order;  // after Joined: "I", then "m0".."m149", then live "B"s rising
  bool joined = false;
  for (const auto& m : late.received) {
    if (std::holds_alternative<proto::Joined>(m)) joined = true;
    if (!joined) continue;
    if (std::holds_alternative<proto::Instantiate>(m)) order.push_back("I");
    if (auto* c = std::get_if<proto::Call>(&m)) order.push_back(c->method + std::to_string(std::get<std::int32_t>(c->args.at(0))));
  }
  ASSERT_GE(order.size(), 1u + kCached + 1u);
  EXPECT_EQ(order[0], "I");
  for (int i = 0; i < kCached; ++i) EXPECT_EQ(order[1 + i], "m" + std::to_string(i));
  int lastLive = -1;
  for (std::size_t i = 1 + kCached; i < order.size(); ++i) {
    ASSERT_EQ(order[i][0], 'B') << order[i];
    const int n = std::stoi(order[i].substr(1));
    EXPECT_GT(n, lastLive);
    lastLive = n;
  }
  for (const auto& d : late.datagrams) EXPECT_LE(d.bytes, proto::kBatchLimit);
}

// The program: one line when ready, a clean stop on SIGTERM and on SIGINT.
TEST(ServerProgram, PrintsItsAddressAnswersAndStopsOnASignal) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execl(BLEEDOUT_SERVER_PATH, "bleedout-server", "--bind", "127.0.0.1", "--port", "0", nullptr);
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    unsigned port = 0;
    const char* listening = std::strstr(line, " info listening on 127.0.0.1:");
    ASSERT_NE(listening, nullptr) << line;
    ASSERT_EQ(std::sscanf(listening, " info listening on 127.0.0.1:%u", &port), 1) << line;
    {
      RawClient a(static_cast<std::uint16_t>(port));
      ASSERT_TRUE(a.enter("", false));
      a.send(proto::StatsRequest{});
      ASSERT_TRUE(a.waitFor<proto::Stats>());
      kill(pid, signal);
      ASSERT_TRUE(a.waitDisconnected());
      EXPECT_EQ(a.reason, static_cast<std::uint32_t>(DisconnectReason::ServerClosing));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fclose(f);
  }
}

}  // namespace
}  // namespace server

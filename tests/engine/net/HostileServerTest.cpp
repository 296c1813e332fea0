// The client against a server that sends nonsense: nothing crashes, nothing odd reaches the game.
#include "NetFixture.h"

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
    a.port = 0;
    host_ = enet_host_create(&a, 4, proto::kChannelCount, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port = bound.port;
  }
  ~FakeServer() { enet_host_destroy(host_); }
  void service() {
    ENetEvent ev;
    while (enet_host_service(host_, &ev, 1) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) peer_ = ev.peer;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        if (auto ms = proto::decodeDatagram({ev.packet->data, ev.packet->dataLength}))
          for (auto& m : *ms) received.push_back(std::move(m));
        enet_packet_destroy(ev.packet);
      }
    }
  }
  void sendBytes(const std::vector<std::uint8_t>& b, int channel = proto::kReliableChannel) {
    ENetPacket* p = enet_packet_create(b.data(), b.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
    enet_peer_send(peer_, static_cast<enet_uint8>(channel), p);
    enet_host_flush(host_);
  }
  void send(const proto::Message& m, int channel = proto::kReliableChannel) { sendBytes(proto::encode(m), channel); }
  bool got(std::size_t index) const {
    for (auto& m : received)
      if (m.index() == index) return true;
    return false;
  }

  std::uint16_t port = 0;
  std::vector<proto::Message> received;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

TEST_F(NetTest, NonsenseFromTheServerIsIgnored) {
  FakeServer fake;
  peers_.push_back(std::make_unique<Peer>(catalog_, "127.0.0.1:" + std::to_string(fake.port), "a", journal_));
  Peer& a = *peers_.back();
  a.world.loadSceneNow(1);
  StepOptions o;
  o.between = [&] { fake.service(); };
  auto until = [&](const std::function<bool()>& done) { return stepUntil(a.world, done, o); };

  ASSERT_TRUE(a.net.connectUsingSettings());
  ASSERT_TRUE(until([&] { return fake.got(0); }));  // hello
  fake.send(proto::Welcome{7});
  ASSERT_TRUE(until([&] { return a.net.isConnected(); }));

  ScopedLogCapture quiet;
  fake.sendBytes({0x03, 0xff, 0x00});  // garbage
  fake.sendBytes({0x05, 0x01});        // truncated
  fake.send(proto::Joined{"r", 4, 1, {{1, "a", ""}}});  // nobody asked to join
  fake.send(proto::Left{});
  fake.send(proto::PlayerEntered{{2, "ghost", ""}});
  fake.send(proto::PlayerLeft{9});
  fake.send(proto::Instantiate{2, "Body", {}, {}, 0, {200001}});
  fake.send(proto::Call{2, 5, "Say", CallTarget::All, {std::string("x"), std::int32_t{1}}});
  fake.send(proto::Sync{200001, {1, 2, 3}}, proto::kSyncChannel);
  fake.send(proto::RoomList{{{"r", 4, 1}}});  // not in the lobby
  fake.send(proto::Stats{});                  // never asked for
  fake.send(proto::JoinRoom{"r", "x"});       // a client's message
  frames(30);
  EXPECT_EQ(a.listener->events, std::vector<std::string>{"connected"});
  EXPECT_TRUE(linesOf("a:").empty());
  EXPECT_FALSE(a.net.inRoom());

  // Then a real join, with a body whose views do not match the template, and one that does.
  ASSERT_TRUE(a.net.joinRoom("r"));
  ASSERT_TRUE(until([&] { return fake.got(3); }));
  fake.send(proto::Joined{"r", 4, 1, {{1, "a", ""}, {2, "b", ""}}});
  fake.send(proto::Instantiate{2, "Body", {}, {}, 0, {200001}});
  fake.send(proto::Instantiate{2, "Body", {NAN, 0, 0}, {}, 0, {200001, 200002}});
  fake.send(proto::Instantiate{2, "Body", {4, 5, 6}, {0, 0, 0, 0}, 0, {200003, 200004}});
  fake.send(proto::Sync{200003, {1, 2, 3}}, proto::kSyncChannel);  // malformed sync data
  ASSERT_TRUE(until([&] { return a.net.findView(200003) != nullptr; }));
  frames(10);
  EXPECT_EQ(a.net.findView(200001), nullptr);
  EXPECT_EQ(a.net.findView(200003)->transform().position(), (Vec3{4, 5, 6}));
  EXPECT_EQ(a.net.findView(200003)->transform().rotation(), Quat::identity());  // zero became identity
  EXPECT_EQ(a.listener->events, (std::vector<std::string>{"connected", "joined"}));
}

}  // namespace
}  // namespace engine::net::test

// The service without its sockets, where what it keeps per connection can be seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "server/ServerCore.h"

namespace server {
namespace {

using namespace engine::net::proto;

class Recorder : public Transport {
 public:
  void send(ConnId conn, int, std::vector<std::uint8_t> datagram) override {
    if (auto ms = decodeDatagram(datagram))
      for (auto& m : *ms) got[conn].push_back(std::move(m));
  }
  void disconnect(ConnId conn, DisconnectReason) override { cut.push_back(conn); }
  template <class M>
  int count(ConnId conn) const {
    auto it = got.find(conn);
    int n = 0;
    if (it != got.end())
      for (auto& m : it->second) n += std::holds_alternative<M>(m);
    return n;
  }
  std::map<ConnId, std::vector<Message>> got;
  std::vector<ConnId> cut;
};

TEST(ServerCoreTest, RegionsOfOwnGameVersionsGoWithTheirLastUser) {
  Recorder t;
  ServerOptions o;
  o.maxUsers = 1000;
  ServerCore core(o, t);
  auto hello = [&](ConnId id, const std::string& version) {
    ASSERT_EQ(core.connected(id, kProtocolVersion, "test"), DisconnectReason::None);
    core.received(id, kReliableChannel, encode(Hello{version, "eu"}), 0);
  };
  // A client that makes up a version on every connection.
  for (ConnId id = 1; id <= 200; ++id) {
    hello(id, "v" + std::to_string(id));
    core.disconnected(id);
  }
  EXPECT_EQ(core.regions(), 0u);

  // A shared region stays while anyone is in it, with its rooms.
  hello(301, "1");
  hello(302, "1");
  hello(303, "1");
  core.received(301, kReliableChannel, encode(CreateRoom{"r", "a", true, true, 4, false}), 0);
  core.disconnected(303);
  EXPECT_EQ(core.regions(), 1u);
  core.received(302, kReliableChannel, encode(JoinRoom{"r", "b"}), 0);
  core.flush();
  EXPECT_EQ(t.count<Joined>(302), 1);
  core.disconnected(301);
  core.disconnected(302);
  EXPECT_EQ(core.regions(), 0u);
  // A connection that never said hello belongs to no region.
  ASSERT_EQ(core.connected(400, kProtocolVersion, "test"), DisconnectReason::None);
  core.disconnected(400);
  EXPECT_EQ(core.regions(), 0u);
  EXPECT_TRUE(t.cut.empty());
}

}  // namespace
}  // namespace server

// The service without its sockets, where what it keeps per connection can be seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "server/ServerCore.h"

namespace server {
namespace {

using namespace engine::net::proto;

// Drives ServerCore directly through a recording transport, so the tests need no network or
// timing. Each step goes in through connected, received or disconnected. What the core sends back
// is decoded by Recorder and filed per connection, where count can look it up by message type.
// Replies are counted only after core.flush().
class Recorder : public Transport {
 public:
  void send(ConnId conn, int, std::vector<std::uint8_t> datagram) override {
    // One datagram may carry several messages, so each is stored separately in arrival order; one
    // that does not decode records nothing.
    if (auto ms = decodeDatagram(datagram))
      for (auto& m : *ms) got[conn].push_back(std::move(m));
  }
  void disconnect(ConnId conn, DisconnectReason) override { cut.push_back(conn); }
  template <class M>
  int count(ConnId conn) const {
    // find rather than operator[], which would insert an entry and cannot be used in a const
    // method; a connection that was sent nothing counts 0.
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
    // Leaves before the next id connects, so each of the 200 versions has had exactly one user.
    core.disconnected(id);
  }
  EXPECT_EQ(core.regions(), 0u);

  // A shared region stays while anyone is in it, with its rooms.
  hello(301, "1");
  hello(302, "1");
  hello(303, "1");
  core.received(301, kReliableChannel, encode(CreateRoom{"r", "a", true, true, 4, false}), 0);
  core.disconnected(303);
  // 301 and 302 are still in after 303 left, so the region must remain.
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
  // The core itself asked the transport to cut nobody off.
  EXPECT_TRUE(t.cut.empty());
}

TEST(ServerCoreTest, TheLastJoinerOfAFullRoomWithLongNamesIsToldItJoined) {
  Recorder t;
  ServerOptions o;
  o.maxUsers = 300;
  ServerCore core(o, t);
  const std::string longName(kMaxNicknameLength, 'n');
  const std::string roomName(kMaxNameLength, 'r');
  // Ids run from 1000000000 to 1000000254: 255 clients, within maxUsers and exactly the room's 255
  // places.
  for (ConnId id = 1000000000; id < 1000000000 + 255; ++id) {
    ASSERT_EQ(core.connected(id, kProtocolVersion, "test"), DisconnectReason::None);
    core.received(id, kReliableChannel, encode(Hello{"1", "eu"}), 0);
    // The first client creates the room that the other 254 join.
    if (id == 1000000000)
      core.received(id, kReliableChannel, encode(CreateRoom{roomName, longName, true, true, 255, true}), 0);
    else
      core.received(id, kReliableChannel, encode(JoinRoom{roomName, longName}), 0);
    core.flush();
    ASSERT_EQ(t.count<Joined>(id), 1) << "joiner " << id - 1000000000 + 1;
  }
  const auto& last = t.got[1000000000 + 254];
  // The count asserted in the loop guarantees a match, so dereferencing the result is valid.
  auto joined = std::find_if(last.begin(), last.end(), [](auto& m) { return std::holds_alternative<Joined>(m); });
  // The list includes the joiner itself: 254 already there plus one.
  EXPECT_EQ(std::get<Joined>(*joined).players.size(), 255u);
}

}  // namespace
}  // namespace server

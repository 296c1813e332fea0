#pragma once
// A bare protocol client for driving the server directly: raw datagrams, any connect data.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/protocol/Enet.h"
#include "engine/net/protocol/Protocol.h"

namespace server::test {

namespace proto = engine::net::proto;

class RawClient {
 public:
  // `from`: the loopback address to send from (any of 127.0.0.0/8), so that tests can have
  // clients of several hosts.
  explicit RawClient(std::uint16_t port, std::uint32_t connectData = proto::kProtocolVersion, const char* from = nullptr) {
    engine::net::ensureEnet();
    ENetAddress local{};
    if (from) enet_address_set_host(&local, from);
    host_ = enet_host_create(from ? &local : nullptr, 1, proto::kChannelCount, 0, 0);
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = port;
    peer_ = enet_host_connect(host_, &a, proto::kChannelCount, connectData);
  }
  ~RawClient() {
    if (peer_ && connected) enet_peer_disconnect_now(peer_, 0);
    enet_host_destroy(host_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // Queues one datagram; with `now` false it waits for flush(), so that several leave at once.
  void sendBytes(std::vector<std::uint8_t> bytes, int channel = proto::kReliableChannel, bool now = true) {
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                       channel == proto::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
    enet_peer_send(peer_, static_cast<enet_uint8>(channel), p);
    if (now) flush();
  }
  void flush() { enet_host_flush(host_); }
  void send(const proto::Message& m, int channel = proto::kReliableChannel) { sendBytes(proto::encode(m), channel); }

  // Services the socket until `done` holds or the wall-time bound passes.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      pump(2);
    }
    return true;
  }
  void pump(int waitMs) {
    ENetEvent ev;
    if (enet_host_service(host_, &ev, static_cast<enet_uint32>(waitMs)) <= 0) return;
    do {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        connected = false;
        disconnected = true;
        reason = ev.data;
      }
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        datagrams.push_back({ev.channelID, ev.packet->dataLength});
        if (auto ms = proto::decodeDatagram({ev.packet->data, ev.packet->dataLength}))
          for (auto& m : *ms) {
            received.push_back(std::move(m));
            channels.push_back(ev.channelID);
          }
        enet_packet_destroy(ev.packet);
      }
    } while (enet_host_check_events(host_, &ev) > 0);
  }

  template <class T>
  const T* last() const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (auto* t = std::get_if<T>(&*it)) return t;
    return nullptr;
  }
  template <class T>
  int count() const {
    int n = 0;
    for (auto& m : received) n += std::holds_alternative<T>(m) ? 1 : 0;
    return n;
  }
  template <class T>
  bool waitFor(int n = 1) {
    return pumpUntil([&] { return count<T>() >= n || disconnected; }) && count<T>() >= n;
  }
  bool waitConnected() { return pumpUntil([&] { return connected || disconnected; }) && connected; }
  bool waitDisconnected() { return pumpUntil([&] { return disconnected; }); }

  // Connect, hello and (when a room is named) create or join it.
  bool enter(const std::string& room, bool create, std::string region = "eu") {
    if (!waitConnected()) return false;
    send(proto::Hello{"1", region});
    if (!waitFor<proto::Welcome>()) return false;
    if (room.empty()) return true;
    if (create)
      send(proto::CreateRoom{room, "p", true, true, 10, true});
    else
      send(proto::JoinRoom{room, "p"});
    return waitFor<proto::Joined>();
  }

  bool connected = false;
  bool disconnected = false;
  std::uint32_t reason = 0;
  std::vector<proto::Message> received;
  std::vector<int> channels;  // the channel each of `received` came on
  struct Datagram {
    int channel;
    std::size_t bytes;
  };
  std::vector<Datagram> datagrams;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

}  // namespace server::test

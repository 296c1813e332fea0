#pragma once
// What the multiplayer client needs of the network: one connection to a service, datagrams by
// channel, and the events that come back. The client's rules (NetworkClient: session, room
// model, replication, remote calls) reach the network only through this, so they run as well
// against a recording transport in tests or a fuzzer's datagrams as against ENet.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Stepping.h"

namespace engine::net {

struct TransportEvent {
  enum class Kind { Connected, Disconnected, Received };
  Kind kind = Kind::Received;
  std::uint32_t data = 0;  // Disconnected: the reason the service gave (proto::DisconnectReason)
  int channel = 0;
  std::vector<std::uint8_t> bytes;  // Received: one datagram
};

class Transport : public TrafficSource {
 public:
  ~Transport() override = default;
  // Starts connecting to HOST:PORT (HOST alone: the service's usual port); a connection that is
  // not answered within `timeoutSeconds` ends as disconnected. False when it cannot even start
  // (a malformed or unknown address, no socket); it then logs why.
  virtual bool open(const std::string& address, double timeoutSeconds) = 0;
  // Ends the connection (nothing more arrives from it); a graceful close says goodbye and lets
  // the old connection finish that while a new one may already start.
  virtual void close(bool graceful) = 0;
  // Queues one datagram (reliable and ordered on the reliable channel); flush() sends them.
  virtual void send(int channel, std::span<const std::uint8_t> datagram) = 0;
  virtual void flush() = 0;
  // Appends what has happened since the last poll.
  virtual void poll(std::vector<TransportEvent>& out) = 0;
  virtual int roundTripMs() const = 0;
  // While the game loop stalls (no poll for a while), keep the connection serviced for at most
  // this many seconds; 0 switches it off.
  virtual void keepAliveInBackground(float) {}
  int trafficSocket() const override { return -1; }
};

}  // namespace engine::net

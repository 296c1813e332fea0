#pragma once
// The multiplayer client's connection on ENet: one host and peer, hosts that are still saying
// goodbye, and the thread that keeps the connection serviced while the game loop stalls.

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "engine/core/CheckedMutex.h"
#include "engine/net/Transport.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace engine::net {

class EnetTransport : public Transport {
 public:
  EnetTransport();
  ~EnetTransport() override;  // says goodbye to a connection that is up
  EnetTransport(const EnetTransport&) = delete;
  EnetTransport& operator=(const EnetTransport&) = delete;

  bool open(const std::string& address, double timeoutSeconds) override;
  void close(bool graceful) override;
  void send(int channel, std::span<const std::uint8_t> datagram) override;
  void flush() override;
  void poll(std::vector<TransportEvent>& out) override;
  int roundTripMs() const override;
  void keepAliveInBackground(float seconds) override;
  int trafficSocket() const override;

 private:
  void collect(std::vector<TransportEvent>& out);
  void closeHost(bool graceful);
  void keepAliveLoop();

  mutable CheckedMutex mutex_;  // the host is shared with the keep-alive thread
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool peerUp_ = false;
  std::chrono::steady_clock::time_point connectBy_{};  // an unanswered connect ends then
  struct Closing {
    ENetHost* host;
    std::chrono::steady_clock::time_point until;
  };
  std::vector<Closing> closing_;
  std::vector<TransportEvent> background_;  // collected by the keep-alive thread

  float keepAliveSeconds_ = 0;
  std::thread keepAliveThread_;
  std::condition_variable_any keepAliveWake_;
  bool keepAliveStop_ = false;
  std::atomic<std::chrono::steady_clock::rep> lastPoll_{std::chrono::steady_clock::now().time_since_epoch().count()};
};

}  // namespace engine::net

#pragma once
// A transport without a socket for the client core: the test (or fuzzer) hands it the service's
// events, and it keeps what the client opened, sent and closed, decoded.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/Transport.h"
#include "engine/net/protocol/Protocol.h"

namespace engine::net::test {

struct Wire {
  std::vector<std::string> opened;
  std::vector<bool> closed;  // graceful or not, one per close
  std::vector<std::pair<int, proto::Message>> sent;  // channel, message
  int undecodable = 0;       // sent datagrams that do not decode (there must be none)
  std::vector<TransportEvent> incoming;

  // The service's side.
  void connected() { incoming.push_back({TransportEvent::Kind::Connected, 0, 0, {}}); }
  void disconnected(proto::DisconnectReason r) {
    incoming.push_back({TransportEvent::Kind::Disconnected, static_cast<std::uint32_t>(r), 0, {}});
  }
  void datagram(std::vector<std::uint8_t> bytes, int channel = proto::kReliableChannel) {
    incoming.push_back({TransportEvent::Kind::Received, 0, channel, std::move(bytes)});
  }
  void message(const proto::Message& m, int channel = proto::kReliableChannel) { datagram(proto::encode(m), channel); }

  template <class M>
  std::vector<M> sentOf() const {
    std::vector<M> out;
    for (auto& [ch, m] : sent)
      if (auto* x = std::get_if<M>(&m)) out.push_back(*x);
    return out;
  }
};

class RecordingTransport : public Transport {
 public:
  explicit RecordingTransport(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}
  bool open(const std::string& address, double) override {
    wire_->opened.push_back(address);
    return address != "unreachable";
  }
  void close(bool graceful) override { wire_->closed.push_back(graceful); }
  void send(int channel, std::span<const std::uint8_t> datagram) override {
    auto messages = proto::decodeDatagram(datagram);
    if (!messages) {
      ++wire_->undecodable;
      return;
    }
    for (auto& m : *messages) wire_->sent.emplace_back(channel, std::move(m));
  }
  void flush() override {}
  void poll(std::vector<TransportEvent>& out) override {
    for (auto& e : wire_->incoming) out.push_back(std::move(e));
    wire_->incoming.clear();
  }
  int roundTripMs() const override { return 42; }

 private:
  std::shared_ptr<Wire> wire_;
};

}  // namespace engine::net::test

/*
 * Sets up ENet for its users: parseAddress starts the library through ensureEnet before it
 * resolves a host, while the other helpers format addresses and tune peers and sockets that
 * already exist.
 */
#include "engine/net/protocol/Enet.h"

#include <sys/socket.h>

#include <charconv>
#include <cstdlib>
#include <mutex>

namespace engine::net {

// A failed start is remembered as well, so later calls return false without trying again.
bool ensureEnet() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (ok) {
      enet_time_get();  // sets ENet's time base before several threads read it
      std::atexit(enet_deinitialize);
    }
  });
  return ok;
}

bool parseAddress(std::string_view text, ENetAddress& out, std::uint16_t defaultPort) {
  std::string host(text);
  std::uint16_t port = defaultPort;
  if (auto colon = text.rfind(':'); colon != std::string_view::npos) {
    host = std::string(text.substr(0, colon));
    std::string_view p = text.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
    // The whole rest must be a number that fits a port: "host:", "host:80x" and "host:70000" all
    // fail.
    if (ec != std::errc() || end != p.data() + p.size() || value > 65535 || p.empty()) return false;
    port = static_cast<std::uint16_t>(value);
  }
  if (host.empty() || !ensureEnet()) return false;
  if (host == "*" || host == "0.0.0.0") {
    out.host = ENET_HOST_ANY;
  } else if (enet_address_set_host(&out, host.c_str()) != 0) {
    return false;
  }
  out.port = port;
  return true;
}

std::string formatAddress(const ENetAddress& a) {
  char buf[64] = {};
  if (a.host == ENET_HOST_ANY)
    std::snprintf(buf, sizeof buf, "0.0.0.0");
  else
    enet_address_get_host_ip(&a, buf, sizeof buf);
  return std::string(buf) + ":" + std::to_string(a.port);
}

void keepUnreliableFlowing(ENetPeer* peer) {
  // The last argument is the deceleration: at 0 the throttle can still rise but no longer falls.
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

SocketBuffers sizeSocketBuffers(ENetHost* host, int receive, int send) {
  auto size = [&](int force, int plain, int bytes) {
    // The forcing option needs a privilege; without it the plain one applies, which the system
    // caps.
    if (setsockopt(host->socket, SOL_SOCKET, force, &bytes, sizeof bytes) != 0)
      setsockopt(host->socket, SOL_SOCKET, plain, &bytes, sizeof bytes);
    int granted = 0;
    socklen_t len = sizeof granted;
    // Linux reports double the size that was set, counting its own bookkeeping.
    getsockopt(host->socket, SOL_SOCKET, plain, &granted, &len);
    return granted;
  };
  return {size(SO_RCVBUFFORCE, SO_RCVBUF, receive), size(SO_SNDBUFFORCE, SO_SNDBUF, send)};
}

}  // namespace engine::net

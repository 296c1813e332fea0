#pragma once
// ENet set-up shared by the client and the server.

#include <string>
#include <string_view>

#include <enet/enet.h>

#include "engine/net/protocol/Protocol.h"

namespace engine::net {

static_assert(proto::kBatchLimit == ENET_HOST_DEFAULT_MTU - sizeof(ENetProtocolHeader) - sizeof(ENetProtocolSendFragment),
              "a batch must fit one ENet packet unfragmented");

// Initialises ENet once per process; safe from any thread.
bool ensureEnet();

// "HOST:PORT" or "HOST" (port `defaultPort`); false for a malformed text or an unknown host.
bool parseAddress(std::string_view text, ENetAddress& out, std::uint16_t defaultPort);
std::string formatAddress(const ENetAddress& a);

// ENet's packet throttle drops unreliable packets when the round trip grows; sync is small and
// only its newest state matters, so it is never dropped at the sender (the peer is told too).
void keepUnreliableFlowing(ENetPeer* peer);

// Asks for socket buffers of these sizes (beyond the system's cap where the process may) and
// returns the sizes granted, in bytes.
struct SocketBuffers {
  int receive = 0;
  int send = 0;
};
SocketBuffers sizeSocketBuffers(ENetHost* host, int receive, int send);

}  // namespace engine::net

#pragma once
// ENet set-up shared by the client and the server.

#include <string>
#include <string_view>

#include <enet/enet.h>

namespace engine::net {

// Initialises ENet once per process; safe from any thread.
bool ensureEnet();

// "HOST:PORT" or "HOST" (port `defaultPort`); false for a malformed text or an unknown host.
bool parseAddress(std::string_view text, ENetAddress& out, std::uint16_t defaultPort);
std::string formatAddress(const ENetAddress& a);

}  // namespace engine::net

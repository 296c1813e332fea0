#pragma once
// The room server that a client starts inside its own process when no address is set, so that
// the game runs on one machine with no set-up. One per process, on loopback, on a free port.

#include <string>

namespace engine::net {

// "127.0.0.1:PORT" of the process's embedded server, started on first use; empty when it could
// not be started.
std::string embeddedServerAddress();

}  // namespace engine::net

#pragma once
// The room server that the game starts inside its own process when no address is set, so that
// it runs on one machine with no set-up. One per process, on loopback, on a free port; the
// game's composition hands its address to each client (attachServices).

#include <string>

namespace game {

// "127.0.0.1:PORT" of the process's embedded server, started on first use; empty when it could
// not be started.
std::string embeddedServerAddress();
// The users the embedded server takes (at least 20), when set before it starts.
void sizeEmbeddedServer(int users);

}  // namespace game

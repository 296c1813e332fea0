#pragma once
// The engine services of one client world, with their headless backends: what the game and
// its tests run on.

#include <string>

namespace engine {
class World;
}

namespace game {

struct ServiceOptions {
  // HOST:PORT of the room server; empty starts an embedded server in this process.
  std::string serverAddress;
};

// Attaches input, UI, physics, the multiplayer client, animation, particles, audio, rendering
// and HTTP to `world` (each once; calling it again changes only the server address).
void attachServices(engine::World& world, const ServiceOptions& options = {});

}  // namespace game

#include "game/scenes/EmbeddedServer.h"

#include <memory>
#include <mutex>

#include "engine/core/Log.h"
#include "server/Server.h"

namespace game {

std::string embeddedServerAddress() {
  static std::mutex mutex;
  static std::unique_ptr<server::ServerThread> running;
  static std::string address;
  std::lock_guard lock(mutex);
  if (running) return address;
  server::ServerOptions o;
  o.bind = "127.0.0.1";
  o.port = 0;
  auto s = std::make_unique<server::ServerThread>(o, [](std::string_view line) { engine::log::info(line); });
  std::string error;
  if (!s->start(&error)) {
    engine::log::error("embedded multiplayer service: " + error);
    return {};
  }
  address = "127.0.0.1:" + std::to_string(s->port());
  running = std::move(s);
  return address;
}

}  // namespace game

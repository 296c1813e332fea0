/*
 * Starts one room server per process on first request and gives later callers the same address.
 * One mutex guards the user count, the start and the stored address, so simultaneous first calls
 * cannot start two servers.
 */
#include "game/scenes/EmbeddedServer.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/core/Log.h"
#include "server/Server.h"

namespace game {

namespace {
std::mutex& embeddedMutex() {
  static std::mutex mutex;
  return mutex;
}
int g_embeddedUsers = 20;
}  // namespace

void sizeEmbeddedServer(int users) {
  std::lock_guard lock(embeddedMutex());
  g_embeddedUsers = std::max(20, users);
}

std::string embeddedServerAddress() {
  static std::unique_ptr<server::ServerThread> running;
  static std::string address;
  std::lock_guard lock(embeddedMutex());
  if (running) return address;
  server::ServerOptions o;
  o.bind = "127.0.0.1";
  // Port 0 lets the system choose a free port; the real number is read after the start.
  o.port = 0;
  // Every client of this process comes from loopback: the limits per address are the user limit.
  o.maxUsers = g_embeddedUsers;
  o.maxPendingPerAddress = g_embeddedUsers;
  o.connectsPerSecond = g_embeddedUsers;
  auto s = std::make_unique<server::ServerThread>(o, [](std::string_view line) { engine::log::info(line); });
  std::string error;
  // Nothing is stored on failure, so the next call tries again.
  if (!s->start(&error)) {
    engine::log::error("embedded multiplayer service: " + error);
    return {};
  }
  address = "127.0.0.1:" + std::to_string(s->port());
  running = std::move(s);
  return address;
}

}  // namespace game

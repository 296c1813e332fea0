#pragma once
// Headless clients of the arena in one room of a room server of their own, for the match's
// benchmarks.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Settings.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "engine/net/NetworkClient.h"
#include "game/match/GameManager.h"
#include "game/match/NetworkPlayer.h"
#include "game/rooms/NetworkRoom.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "server/Server.h"

namespace bench {

using namespace engine;

constexpr int kBodies = 10;

// The room server for the benchmark. Frames run far faster than the wall clock, so the
// message-rate limit (counted against the wall) is raised out of the way.
inline std::unique_ptr<server::ServerThread> startServer() {
  server::ServerOptions options;
  options.bind = "127.0.0.1";
  options.port = 0;
  options.limits.messagesPerSecond = 1e9;
  options.limits.messageBurst = 1e9;
  auto s = std::make_unique<server::ServerThread>(options, [](std::string_view) {});
  return s->start() ? std::move(s) : nullptr;
}

struct Client {
  Client(const std::string& address, int index)
      : world(WorldOptions{&game::gameCatalog(), Settings::inMemory(), static_cast<std::uint64_t>(index + 3),
                           "bot" + std::to_string(index)}) {
    WorldScope scope(world);
    game::attachServices(world, {address});
    net::NetworkClient::attach(world).setNickname("[1] bot" + std::to_string(index));
    world.loadSceneNow(game::kMenuScene);
  }
  net::NetworkClient& net() { return net::NetworkClient::attach(world); }
  // Walks forwards and turns, so that the body circles the arena.
  void walk() {
    WorldScope scope(world);
    Input::current().script().setAxis("Vertical", 1, world.time().unscaledTime);
    Input::current().script().setAxis("Mouse X", 0.4f, world.time().unscaledTime);
  }
  void jump() {
    WorldScope scope(world);
    Input::current().script().press(KeyCode::Space, world.time().unscaledTime);
  }
  World world;
};

inline bool until(std::vector<World*> worlds, const std::function<bool()>& done) {
  return stepUntil(std::span<World* const>(worlds), done);
}

// Joins (or creates) the room; the room manager loads the arena and spawns the body.
inline bool enter(Client& c, std::vector<World*> stepping, bool create) {
  WorldScope scope(c.world);
  c.net().connectUsingSettings();  // the menu's lobby may already be connecting
  if (!until(stepping, [&] { return c.net().isConnected(); })) return false;
  if (game::NetworkRoom* room = game::NetworkRoom::Instance()) room->GameSceneIndex = game::kArenaScene;
  const bool asked = create ? c.net().createRoom("bench", {true, true, 16, false}) : c.net().joinRoom("bench");
  return asked && until(stepping, [&] {
           WorldScope s(c.world);
           game::NetworkRoom* room = game::NetworkRoom::Instance();
           game::GameManager* manager = game::GameManager::Instance();
           return room && room->InGame && manager && manager->PlayerObject;
         });
}

// kBodies clients in one room of a server of their own, each with its body, the first seeing
// every body.
struct ClientsInARoom {
  std::unique_ptr<server::ServerThread> server;
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<World*> worlds;

  // Null when all is set, else what failed.
  const char* fill() {
    server = startServer();
    if (!server) return "no room server";
    const std::string address = "127.0.0.1:" + std::to_string(server->port());
    for (int i = 0; i < kBodies; ++i) {
      clients.push_back(std::make_unique<Client>(address, i));
      worlds.push_back(&clients.back()->world);
      if (!enter(*clients.back(), worlds, i == 0)) return "a client found no room";
    }
    World& first = clients[0]->world;
    if (!until(worlds, [&] { return first.findAll<game::NetworkPlayer>(true).size() == kBodies; }))
      return "the first client does not see every body";
    return nullptr;
  }
};

}  // namespace bench

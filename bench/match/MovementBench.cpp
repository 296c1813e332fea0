// Cost of one frame of a headless client in the arena with 10 player bodies that walk, turn and
// jump: input, the movement controllers' fixed steps and look, the head bob, the physics, the
// animation and the transform and animator sync with the room server.
//
// Two set-ups: ten clients each with its own body (the frame of one of them is timed: one
// controller, nine copies moved by sync), and one client that owns all ten bodies (ten
// controllers: the worst case for the movement code).

#include <benchmark/benchmark.h>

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
#include "game/match/PlayerMovementController.h"
#include "game/rooms/NetworkRoom.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "game/scenes/PlayerTemplate.h"
#include "server/Server.h"

namespace {

using namespace engine;

constexpr int kBodies = 10;

// The room server for the benchmark. Frames run far faster than the wall clock, so the
// message-rate limit (counted against the wall) is raised out of the way.
std::unique_ptr<server::ServerThread> startServer() {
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

bool until(std::vector<World*> worlds, const std::function<bool()>& done) {
  return stepUntil(std::span<World* const>(worlds), done);
}

// Joins (or creates) the room; the room manager loads the arena and spawns the body.
bool enter(Client& c, std::vector<World*> stepping, bool create) {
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

void BM_ArenaFrameOfOneOfTenClients(benchmark::State& state) {
  const float dt = 1.0f / static_cast<float>(state.range(0));
  auto server = startServer();
  if (!server) return state.SkipWithError("no room server");
  const std::string address = "127.0.0.1:" + std::to_string(server->port());
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<World*> worlds;
  for (int i = 0; i < kBodies; ++i) {
    clients.push_back(std::make_unique<Client>(address, i));
    worlds.push_back(&clients.back()->world);
    if (!enter(*clients.back(), worlds, i == 0)) return state.SkipWithError("a client found no room");
  }
  World& timed = clients[0]->world;
  if (!until(worlds, [&] { return timed.findAll<game::PlayerMovementController>(true).size() == kBodies; }))
    return state.SkipWithError("the first client does not see every body");
  for (auto& c : clients) c->walk();
  stepFrames(std::span<World* const>(worlds), 30, {dt});
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 90 == 0)
      for (auto& c : clients) c->jump();
    timed.step(dt);
    state.PauseTiming();
    for (std::size_t i = 1; i < clients.size(); ++i) clients[i]->world.step(dt);
    net::NetworkClient::waitForTraffic(0);
    state.ResumeTiming();
  }
  if (!clients[0]->net().inRoom()) state.SkipWithError("the timed client lost its room");
}
BENCHMARK(BM_ArenaFrameOfOneOfTenClients)->Arg(120)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_ArenaFrameOfAClientOwningTenBodies(benchmark::State& state) {
  const float dt = 1.0f / static_cast<float>(state.range(0));
  auto server = startServer();
  if (!server) return state.SkipWithError("no room server");
  Client client("127.0.0.1:" + std::to_string(server->port()), 0);
  std::vector<World*> worlds{&client.world};
  if (!enter(client, worlds, true)) return state.SkipWithError("no room");
  {
    WorldScope scope(client.world);
    for (int i = 1; i < kBodies; ++i)
      client.net().instantiate(game::kPlayerTemplateName, {-12.0f + 2.5f * static_cast<float>(i), 0.1f, -8},
                               Quat::identity());
  }
  if (client.world.findAll<game::PlayerMovementController>().size() != kBodies)
    return state.SkipWithError("not every body has a running controller");
  client.walk();
  stepFrames(client.world, 30, {dt});
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 90 == 0) client.jump();
    client.world.step(dt);
  }
  if (!client.net().inRoom()) state.SkipWithError("the client lost its room");
}
BENCHMARK(BM_ArenaFrameOfAClientOwningTenBodies)->Arg(120)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

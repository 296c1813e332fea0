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

#include "bench/match/ArenaClients.h"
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

using namespace bench;

void BM_ArenaFrameOfOneOfTenClients(benchmark::State& state) {
  const float dt = 1.0f / static_cast<float>(state.range(0));
  ClientsInARoom room;
  if (const char* failed = room.fill()) return state.SkipWithError(failed);
  auto& clients = room.clients;
  auto& worlds = room.worlds;
  World& timed = clients[0]->world;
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

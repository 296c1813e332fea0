// A ten-minute match (game time) of ten clients, each with its own body, in which one "B" hit
// lands on a random limb of a random body every frame: bodies bleed, drip, die as ragdolls and
// respawn over and over. Timed: the 60 frames a second of one client (one body of its own, nine
// copies). The match's first minute has no hits: its frames are the reference of the same run,
// and the counters give both means and their ratio. The nine other clients step in frames of a
// tenth of a second to keep the run short. Counters also give the live objects of the timed
// client at the start, at their peak in each half of the hits and at the end, which stay bounded
// (decals expire, effects go), and the deaths it saw.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/match/ArenaClients.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/net/NetworkClient.h"
#include "game/match/GameManager.h"
#include "game/match/NetworkLimb.h"
#include "game/match/NetworkPlayer.h"
#include "game/rooms/NetworkRoom.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"

namespace {

using namespace bench;

constexpr float kDt = 1.0f / 60;
constexpr int kReferenceFrames = 60 * 60;
constexpr int kMatchFrames = 10 * 60 * 60;
constexpr int kOthersEvery = 6;  // frames of the timed client per frame of each other client

// One random hit: a random client shoots a random limb of a random body (its own included).
void randomHit(std::vector<std::unique_ptr<Client>>& clients, Random& random) {
  Client& shooter = *clients[static_cast<std::size_t>(random.range(0, kBodies))];
  WorldScope scope(shooter.world);
  const std::vector<game::NetworkPlayer*> bodies = shooter.world.findAll<game::NetworkPlayer>(true);
  if (bodies.empty()) return;
  game::NetworkPlayer& body = *bodies[static_cast<std::size_t>(random.range(0, static_cast<int>(bodies.size())))];
  if (body.BodyRenderers.empty()) return;
  auto& limb = body.BodyRenderers[static_cast<std::size_t>(random.range(0, static_cast<int>(body.BodyRenderers.size())))];
  if (auto* l = limb ? limb->gameObject().getComponent<game::NetworkLimb>() : nullptr)
    l->View->rpc("B", net::CallTarget::AllViaServer, random.range(2.0f, 30.0f));
}

void BM_TenMinuteMatchWithAHitEveryFrame(benchmark::State& state) {
  bench::ClientsInARoom room;
  if (const char* failed = room.fill()) return state.SkipWithError(failed);
  auto& clients = room.clients;
  auto& worlds = room.worlds;
  World& timed = clients[0]->world;
  stepFrames(std::span<World* const>(worlds), 30, {kDt});

  Random random(99);
  const double start = static_cast<double>(timed.objectCount());
  double peak[2] = {start, start};
  double seconds[2] = {0, 0};  // the reference minute, the hits
  double slowest = 0;
  double deaths = 0;
  std::vector<bool> dead(kBodies, false);
  int frame = 0;
  for (auto _ : state) {
    const bool hits = frame >= kReferenceFrames;
    if (hits) randomHit(clients, random);
    const auto began = std::chrono::steady_clock::now();
    timed.step(kDt);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    state.SetIterationTime(took);
    seconds[hits ? 1 : 0] += took;
    if (hits) slowest = std::max(slowest, took);
    if (frame % kOthersEvery == kOthersEvery - 1)
      for (std::size_t i = 1; i < clients.size(); ++i) clients[i]->world.step(kDt * kOthersEvery);
    net::NetworkClient::waitForTraffic(0);
    if (hits) {
      const double objects = static_cast<double>(timed.objectCount());
      double& half = peak[(frame - kReferenceFrames) * 2 < kMatchFrames ? 0 : 1];
      half = std::max(half, objects);
    }
    const std::vector<game::NetworkPlayer*> bodies = timed.findAll<game::NetworkPlayer>(true);
    for (std::size_t i = 0; i < bodies.size() && i < dead.size(); ++i) {
      const bool now = bodies[i]->IsDead();
      if (now && !dead[i]) ++deaths;
      dead[i] = now;
    }
    ++frame;
  }
  if (!clients[0]->net().inRoom()) return state.SkipWithError("the timed client lost its room");
  const double reference = seconds[0] / kReferenceFrames * 1e6;
  const double withHits = seconds[1] / kMatchFrames * 1e6;
  state.counters["frame us, no hits"] = reference;
  state.counters["frame us, hits"] = withHits;
  state.counters["hits / no hits"] = reference > 0 ? withHits / reference : 0;
  state.counters["slowest frame us, hits"] = slowest * 1e6;
  state.counters["objects start"] = start;
  state.counters["objects peak 1st half"] = peak[0];
  state.counters["objects peak 2nd half"] = peak[1];
  state.counters["objects end"] = static_cast<double>(timed.objectCount());
  state.counters["deaths seen"] = deaths;
}
BENCHMARK(BM_TenMinuteMatchWithAHitEveryFrame)
    ->Iterations(kReferenceFrames + kMatchFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Cost of one frame of a headless client in the arena with 10 player bodies, each its own
// client's, all holding the fire key of an automatic rifle aimed at the next body of a ring: the
// shots, their rays, the hits sent and received, the hit effects, the shot sounds of every body,
// the ammunition watches and the spread; beside it the same frame with no one firing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/match/ArenaClients.h"
#include "engine/math/Mathf.h"
#include "game/match/Gsw.h"
#include "game/match/Gun.h"
#include "game/match/NetworkPlayer.h"
#include "game/match/PlayerMovementController.h"
#include "game/match/WeaponSwitching.h"

namespace {

using namespace bench;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kRing = 4;
const Vec3 kCentre{-6, 0.1f, 4};

Vec3 ringPoint(int i) {
  const float a = 2 * kPi * static_cast<float>(i) / kBodies;
  return kCentre + Vec3{kRing * std::sin(a), 0, kRing * std::cos(a)};
}

// Turns client i's view back onto the next body's chest, as a player holds the aim against the
// kick of each shot. False when the client has no body any more (it left its match).
bool aim(Client& c, int i) {
  WorldScope scope(c.world);
  if (!game::NetworkPlayer::Local() || !game::NetworkPlayer::Local()->Controller) return false;
  game::NetworkPlayer& body = *game::NetworkPlayer::Local();
  const Vec3 at = body.transform().position();
  const Vec3 d = ringPoint((i + 1) % kBodies) + Vec3{0, 1.2f, 0} - (at + Vec3{0, 1.6f, 0});
  const Quat yaw = fromEuler(0, std::atan2(d.x, d.z) * kRad2Deg, 0);
  const Quat pitch = fromEuler(std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRad2Deg, 0, 0);
  body.transform().setRotation(yaw);
  game::PlayerMovementController& controller = *body.Controller;
  controller.Head->transform().setLocalRotation(pitch);
  controller.Look.BodyTargetRotation = yaw;
  controller.Look.HeadTargetRotation = pitch;
  return true;
}

// Stands client i's body on the ring with a magazine that does not run out.
void standOnTheRing(Client& c, int i) {
  WorldScope scope(c.world);
  game::NetworkPlayer::Local()->transform().setPosition(ringPoint(i));
  game::Gun& rifle = *game::WeaponSwitching::Instance()->Guns.at(0);
  rifle.MagazineSize = 1000000;
  rifle.Ammo = rifle.MagazineSize;
  // Stored anew for the bigger magazine, which the stat-shadow check would otherwise take for
  // cheating when the gun is switched on again at the next respawn.
  rifle.FireRateShadow = 0;
  rifle.DamageShadow = 0;
  rifle.StoreStatShadows();
}

// What a revive does to a body's hit effects: in a match a body dies after a few hits, while
// here the bodies are shot without end.
void clearHitEffects(World& world) {
  WorldScope scope(world);
  for (game::Gsw* marker : world.findAll<game::Gsw>()) world.destroy(marker->gameObject());
}

bool aimAll(std::vector<std::unique_ptr<Client>>& clients) {
  bool all = true;
  for (std::size_t i = 0; i < clients.size(); ++i) all = aim(*clients[i], static_cast<int>(i)) && all;
  return all;
}

void clientFrame(benchmark::State& state, bool firing) {
  ClientsInARoom room;
  if (const char* failed = room.fill()) return state.SkipWithError(failed);
  auto& clients = room.clients;
  auto& worlds = room.worlds;
  World& timed = clients[0]->world;
  for (int i = 0; i < kBodies; ++i) standOnTheRing(*clients[static_cast<std::size_t>(i)], i);
  if (firing)
    for (auto& c : clients) Input::of(c->world).script().hold(KeyCode::E, c->world.time().unscaledTime);
  for (int i = 0; i < 30; ++i) {
    if (!aimAll(clients)) return state.SkipWithError("a client left its match");
    stepFrames(std::span<World* const>(worlds), 1, {kDt});
  }
  int frame = 0;
  for (auto _ : state) {
    timed.step(kDt);
    state.PauseTiming();
    for (std::size_t i = 1; i < clients.size(); ++i) clients[i]->world.step(kDt);
    net::NetworkClient::waitForTraffic(0);
    if (!aimAll(clients)) {
      state.ResumeTiming();
      return state.SkipWithError("a client left its match");
    }
    if (++frame % 60 == 0) clearHitEffects(timed);
    state.ResumeTiming();
  }
  if (!clients[0]->net().inRoom()) return state.SkipWithError("the timed client lost its room");
  WorldScope scope(timed);
  state.counters["points"] = game::NetworkRoom::Instance() ? game::NetworkRoom::Instance()->MatchPoints : -1;
}

void BM_ClientFrameTenBodiesFiringRifles(benchmark::State& state) { clientFrame(state, true); }
BENCHMARK(BM_ClientFrameTenBodiesFiringRifles)->Unit(benchmark::kMicrosecond);

void BM_ClientFrameTenBodiesNotFiring(benchmark::State& state) { clientFrame(state, false); }
BENCHMARK(BM_ClientFrameTenBodiesNotFiring)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

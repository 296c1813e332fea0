// Cost of one particle step: a steady fountain, without and with collisions against a floor.

#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "engine/math/Quat.h"
#include "engine/media/particles/ParticleCollisionQuery.h"
#include "engine/media/particles/ParticleSystem.h"

namespace {

// A flat floor at y = 0: the cheapest possible answer, so that the figure is the simulation's.
class Floor : public engine::ParticleCollisionQuery {
 public:
  explicit Floor(engine::GameObject& o) : object_(o) {}
  std::optional<engine::ParticleHit> firstHit(engine::Vec3 from, engine::Vec3 to, std::uint32_t) override {
    if (!(from.y >= 0 && to.y < 0)) return std::nullopt;
    float t = from.y / (from.y - to.y);
    return engine::ParticleHit{from + (to - from) * t, engine::Vec3::up(), &object_};
  }

 private:
  engine::GameObject& object_;
};

void BM_ParticleStep(benchmark::State& state) {
  engine::World world;
  engine::WorldScope scope(world);
  auto& floorObject = world.createObject("floor");
  Floor floor(floorObject);
  auto& o = world.createObject("fountain");
  o.transform().setPosition({0, 1, 0});
  o.transform().setRotation(engine::fromEuler(-60, 0, 0));
  auto& ps = o.addComponent<engine::ParticleSystem>();
  ps.rateOverTime = static_cast<float>(state.range(0));  // a steady state of about range(0) particles
  ps.startLifetime = 1;
  ps.maxParticles = 100000;
  ps.gravityModifier = 1;
  ps.collisions = state.range(1) != 0;
  ps.lifetimeLoss = 0;
  ps.bounce = 0.3f;
  for (int i = 0; i < 120; ++i) ps.simulate(1.0f / 60, &floor);  // reach the steady state
  for (auto _ : state) ps.simulate(1.0f / 60, &floor);
  state.counters["particles"] = ps.particleCount();
  state.SetItemsProcessed(state.iterations() * ps.particleCount());
}
BENCHMARK(BM_ParticleStep)->Args({1000, 0})->Args({1000, 1});

}  // namespace

BENCHMARK_MAIN();

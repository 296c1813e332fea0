// Cost of one physics step and of ray casts in a map of 20 capsule bodies, 200 static boxes and
// a triangle-mesh floor.

#include <benchmark/benchmark.h>

#include <random>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

using namespace engine;

// The world comes first because the scope and the physics reference are initialised from it. The
// fixed seed gives repeated runs the same map, so their times can be compared.
struct Map {
  World world;
  WorldScope scope{world};
  PhysicsWorld& physics = PhysicsWorld::of(world);
  std::mt19937 rng{7};

  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

  explicit Map(int capsules) {
    // A 60 x 60 floor of 2 x 2 quads.
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
    const int n = 30;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) vertices.push_back({-30.0f + 2 * i, 0, -30.0f + 2 * j});
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // A row holds n + 1 = 31 vertices, so c lies one row beyond a. For i = 0, j = 0 the
        // corners a, b, c, d are 0, 1, 31, 32, giving the triangles 0, 1, 32 and 0, 32, 31, which
        // share the diagonal a-d and the same winding.
        const std::uint32_t a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
        indices.insert(indices.end(), {a, b, d, a, d, c});
      }
    world.createObject("level").addComponent<MeshCollider>().setMesh(vertices, indices);
    for (int i = 0; i < 200; ++i) {
      auto& o = world.createObject("box");
      // Braces evaluate their values left to right, so the draws keep a fixed order; in a plain
      // argument list it would be unspecified.
      const Vec3 size{uniform(0.5f, 3), uniform(0.5f, 4), uniform(0.5f, 3)};
      o.transform().setPosition({uniform(-28, 28), size.y / 2, uniform(-28, 28)});
      o.transform().setEulerAngles({0, uniform(0, 360), 0});
      o.addComponent<BoxCollider>(size);
    }
    for (int i = 0; i < capsules; ++i) {
      auto& o = world.createObject("player");
      o.transform().setPosition({uniform(-25, 25), uniform(1, 6), uniform(-25, 25)});
      o.addComponent<CapsuleCollider>(0.35f, 2.0f);
      auto& rb = o.addComponent<Rigidbody>();
      rb.setMass(10);
      rb.setFreezeRotation(true);
    }
  }
};

// One fixed step with the players walking about (so none of them sleeps).
void BM_PhysicsStep(benchmark::State& state) {
  Map map(static_cast<int>(state.range(0)));
  auto bodies = map.world.findAll<Rigidbody>();
  // Fifty steps of 0.02 s run one simulated second before timing, so the start from random heights
  // stays out of the result.
  for (int i = 0; i < 50; ++i) map.physics.physicsStep(map.world, 0.02f);
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      // The push turns by 0.1 rad a tick, with 0.7 rad between neighbouring bodies: at tick 1,
      // body 2 has a = 0.1 * (1 + 14) = 1.5. The impulse keeps its length of 3.5 at every angle.
      const float a = 0.1f * static_cast<float>(tick + static_cast<int>(i) * 7);
      bodies[i]->setDrag(5);
      bodies[i]->addForce({std::sin(a) * 3.5f, 0, std::cos(a) * 3.5f}, ForceMode::Impulse);
    }
    map.physics.physicsStep(map.world, 0.02f);
  }
}
BENCHMARK(BM_PhysicsStep)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

// 10,000 ray casts of up to 100 units (the length of a drip or shot ray) in random directions.
void BM_Raycasts10k(benchmark::State& state) {
  Map map(20);
  for (int i = 0; i < 50; ++i) map.physics.physicsStep(map.world, 0.02f);
  // The rays are drawn before the timed loop, so only the casts are measured.
  std::vector<std::pair<Vec3, Vec3>> rays;
  for (int i = 0; i < 10000; ++i)
    rays.push_back({{map.uniform(-25, 25), map.uniform(0.5f, 3), map.uniform(-25, 25)},
                    {map.uniform(-1, 1), map.uniform(-1, 0.2f), map.uniform(-1, 1)}});
  int hits = 0;
  for (auto _ : state) {
    RaycastHit hit;
    for (auto& [o, d] : rays) hits += map.physics.raycast(o, d, hit, 100.0f);
  }
  benchmark::DoNotOptimize(hits);
  // hits adds up over all iterations, so it is divided by the total number of casts: 15,000 hits
  // in 2 iterations give 0.75.
  state.counters["hit share"] = static_cast<double>(hits) / (10000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Raycasts10k)->Unit(benchmark::kMillisecond);

// The movement controller's ground check, 10,000 times.
void BM_SphereCasts10k(benchmark::State& state) {
  Map map(20);
  for (int i = 0; i < 50; ++i) map.physics.physicsStep(map.world, 0.02f);
  auto bodies = map.world.findAll<Rigidbody>();
  int hits = 0;
  for (auto _ : state) {
    RaycastHit hit;
    // With 20 bodies, each is the origin of 500 casts per iteration. Nothing steps the world here,
    // so the iterations repeat the same casts.
    for (int i = 0; i < 10000; ++i)
      hits += map.physics.sphereCast(bodies[i % bodies.size()]->transform().position(), 0.315f, Vec3::down(), hit,
                                     0.85f, kAllLayers, QueryTriggers::Ignore);
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_SphereCasts10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

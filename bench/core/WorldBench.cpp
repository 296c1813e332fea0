// Cost of a frame of hooked components, and proof that a steady frame allocates nothing.

#include <benchmark/benchmark.h>

#include "bench/support/Allocations.h"
#include "engine/core/World.h"

namespace {

// Three kinds of work a game's components typically do per frame.
struct Spinner : engine::Component {
  float angle = 0;
  void onUpdate() override { angle += 90.0f * world().time().deltaTime; }
};
struct Follower : engine::Component {
  engine::Vec3 target{1, 0, 0};
  void onLateUpdate() override {
    auto& t = transform();
    t.setLocalPosition(t.localPosition() + (target - t.localPosition()) * 0.1f);
  }
};
struct Ticker : engine::Component {
  int ticks = 0;
  void onUpdate() override { ++ticks; }
  void onFixedUpdate() override { ++ticks; }
};

struct Scene {
  engine::World world;
  explicit Scene(int objects) {
    engine::WorldScope scope(world);
    for (int i = 0; i < objects; ++i) {
      auto& o = world.createObject("o");
      o.addComponent<Spinner>();
      o.addComponent<Follower>();
      o.addComponent<Ticker>();
    }
    world.step(0.02f);  // start hooks
  }
};

// 1,000 objects, three hooked components each: 2,000 per-frame calls, 1,000 late-frame calls
// and 1,000 fixed-step calls per frame (one fixed step per 0.02 s frame).
void BM_FrameOfHookedComponents(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  Scene scene(objects);
  const long hooksPerFrame = 4L * objects;
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::allocations();
    scene.world.step(0.02f);
    allocations += bench::allocations() - before;
  }
  state.counters["ns_per_hook"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(hooksPerFrame),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  if (allocations != 0) state.SkipWithError("a steady frame allocated");
}
BENCHMARK(BM_FrameOfHookedComponents)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();

// Cost of drawing one frame of the arena with ten bodies at 1280 x 720 in a real window under
// Mesa's software OpenGL, beside references from the same run: the same frame given to the
// headless backend, and a frame of the same window with nothing in it. Each counts the
// allocations of the drawing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/support/Allocations.h"
#include "engine/core/World.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/RenderSystem.h"
#include "engine/media/window/GlRenderer.h"
#include "engine/media/window/Window.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "game/scenes/PlayerTemplate.h"
#include "tests/engine/window/support/Xvfb.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kBodies = 10;

// One display and one window for the whole run; null (and the reason) when neither came up.
engine::Window* window(std::string& why) {
  static engine::test::Xvfb display;
  static std::string error;
  static std::unique_ptr<engine::Window> w = [] {
    if (!display.start(error)) return std::unique_ptr<engine::Window>();
    return engine::Window::open({.width = kWidth, .height = kHeight}, error);
  }();
  why = error;
  return w.get();
}

// The arena with ten bodies in a ring, seen from above one side.
struct Arena {
  explicit Arena(bool empty) : world({.catalog = &game::gameCatalog(), .seed = 5, .name = "bench"}) {
    engine::WorldScope scope(world);
    game::attachServices(world);
    if (!empty) {
      world.loadSceneNow(game::kArenaScene);
      for (int i = 0; i < kBodies; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kBodies;
        world.instantiate(game::kPlayerTemplateName, {6 * std::cos(a), 0.1f, 6 * std::sin(a)}, engine::Quat::identity());
      }
    }
    engine::GameObject& eye = world.createObject("Eye");
    eye.setTag(engine::Camera::kMainCameraTag);
    eye.addComponent<engine::Camera>();
    eye.transform().setPosition({0, 8, -18});
    eye.transform().lookAt({0, 0, 0});
    world.step(1.0f / 120);
  }
  engine::World world;
};

template <class Draw>
void measure(benchmark::State& state, engine::World& world, Draw&& draw) {
  engine::WorldScope scope(world);
  auto& render = *world.system<engine::RenderSystem>();
  // A few frames first: the driver compiles its shader variants and the buffers grow.
  for (int i = 0; i < 10; ++i) {
    render.render(world);
    draw();
  }
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::allocations();
    render.render(world);
    draw();
    allocations += bench::allocations() - before;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// The arena drawn into the window: the render phase and the wait until the picture is done.
void BM_ArenaFrameInTheWindow(benchmark::State& state) {
  std::string why;
  engine::Window* w = window(why);
  if (!w) return state.SkipWithError(("no window: " + why).c_str());
  Arena arena(false);
  w->attach(arena.world, false);
  w->pumpEvents();
  measure(state, arena.world, [w] { w->finish(); });
  state.counters["draw_calls"] = w->renderer()->lastDrawCalls();
}
BENCHMARK(BM_ArenaFrameInTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same window with an empty world (clearing and showing 1280 x 720 pixels).
void BM_EmptyFrameInTheWindow(benchmark::State& state) {
  std::string why;
  engine::Window* w = window(why);
  if (!w) return state.SkipWithError(("no window: " + why).c_str());
  Arena arena(true);
  w->attach(arena.world, false);
  w->pumpEvents();
  measure(state, arena.world, [w] { w->finish(); });
}
BENCHMARK(BM_EmptyFrameInTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the arena's frame handed to the headless backend.
void BM_ArenaFrameHeadless(benchmark::State& state) {
  Arena arena(false);
  measure(state, arena.world, [] {});
}
BENCHMARK(BM_ArenaFrameHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Cost of drawing one frame of the arena with ten bodies at 1280 x 720 in a real window under
// Mesa's software OpenGL, beside references from the same run: the same frame given to the
// headless backend, and a frame of the same window with nothing in it. Each counts the
// allocations of the drawing.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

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
std::atomic<long> g_allocations{0};
}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kWidth = 1280, kHeight = 720, kBodies = 10;

// One display and one window for the whole run.
engine::Window& window() {
  static engine::test::Xvfb display;
  static std::unique_ptr<engine::Window> w = [] {
    std::string error;
    if (!display.start(error)) return std::unique_ptr<engine::Window>();
    auto opened = engine::Window::open({.width = kWidth, .height = kHeight}, error);
    return opened;
  }();
  return *w;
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
    const long before = g_allocations.load(std::memory_order_relaxed);
    render.render(world);
    draw();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// The arena drawn into the window: the render phase and the wait until the picture is done.
void BM_ArenaFrameInTheWindow(benchmark::State& state) {
  Arena arena(false);
  window().attach(arena.world, false);
  window().pumpEvents();
  measure(state, arena.world, [] { window().finish(); });
  state.counters["draw_calls"] = window().renderer()->lastDrawCalls();
}
BENCHMARK(BM_ArenaFrameInTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same window with an empty world (clearing and showing 1280 x 720 pixels).
void BM_EmptyFrameInTheWindow(benchmark::State& state) {
  Arena arena(true);
  window().attach(arena.world, false);
  window().pumpEvents();
  measure(state, arena.world, [] { window().finish(); });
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

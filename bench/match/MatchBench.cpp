// Costs of the match's set pieces: loading the arena, building a player body, and a chat line
// at the chat's bound of lines (one frame each, with the game's engine services attached).

#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "game/rooms/ChatMaster.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "game/scenes/PlayerTemplate.h"

namespace {

struct Arena {
  Arena() : world({.catalog = &game::gameCatalog(), .seed = 5}) {
    engine::WorldScope scope(world);
    game::attachServices(world);
    world.loadSceneNow(game::kArenaScene);
  }
  // Fills the chat up to its bound of lines and lets a frame pass.
  game::ChatMaster& fullChat() {
    game::ChatMaster& chat = *game::ChatMaster::Instance();
    for (std::size_t i = 0; i < game::ChatMaster::kMaxLines; ++i) chat.GetMessage(kLine, 0);
    world.step(1.0f / 120);
    return chat;
  }
  static constexpr const char* kLine = "[3] Someone : hello there";
  engine::World world;
};

void BM_ArenaLoad(benchmark::State& state) {
  Arena arena;
  engine::WorldScope scope(arena.world);
  for (auto _ : state) arena.world.loadSceneNow(game::kArenaScene);
  state.counters["objects"] = static_cast<double>(arena.world.objectCount());
}
BENCHMARK(BM_ArenaLoad)->Unit(benchmark::kMicrosecond);

void BM_PlayerBodyBuildAndDestroy(benchmark::State& state) {
  Arena arena;
  engine::WorldScope scope(arena.world);
  for (auto _ : state) {
    engine::GameObject* body = arena.world.instantiate(game::kPlayerTemplateName, {0, 1, 0}, engine::Quat::identity());
    arena.world.destroy(*body);
    arena.world.step(1.0f / 120);
  }
}
BENCHMARK(BM_PlayerBodyBuildAndDestroy)->Unit(benchmark::kMicrosecond);

// A frame in which one chat line arrives while the chat already shows its most lines: the
// oldest goes, so the cost and the count of objects stay flat however long a room talks.
void BM_ChatLineAtTheBound(benchmark::State& state) {
  Arena arena;
  engine::WorldScope scope(arena.world);
  game::ChatMaster& chat = arena.fullChat();
  const std::size_t objects = arena.world.objectCount();
  for (auto _ : state) {
    chat.GetMessage(Arena::kLine, 0);
    arena.world.step(1.0f / 120);
  }
  state.counters["object growth"] = static_cast<double>(arena.world.objectCount()) - static_cast<double>(objects);
}
BENCHMARK(BM_ChatLineAtTheBound)->Unit(benchmark::kMicrosecond);

// The same frame without a line, for comparison.
void BM_ArenaFrameWithAFullChat(benchmark::State& state) {
  Arena arena;
  engine::WorldScope scope(arena.world);
  arena.fullChat();
  for (auto _ : state) arena.world.step(1.0f / 120);
}
BENCHMARK(BM_ArenaFrameWithAFullChat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

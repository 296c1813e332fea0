// Cost of one frame of a headless client in a room with 10 first-person bodies that walk, turn
// and jump: input, the controllers' fixed steps and look, the physics, the head bob and the
// transform sync sent to the room server.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/core/Catalog.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Camera.h"
#include "engine/net/NetworkClient.h"
#include "engine/net/NetworkView.h"
#include "engine/net/TransformSync.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/CameraBob.h"
#include "game/match/PlayerMovementController.h"
#include "game/scenes/GameWorld.h"
#include "server/Server.h"

namespace {

using namespace engine;

constexpr int kScene = 2;
constexpr int kBodies = 10;

GameObject& buildBody(World& w) {
  GameObject& b = w.createObject("Body");
  b.setLayer(8);
  b.addComponent<net::NetworkView>();
  b.addComponent<net::TransformSync>();
  b.addComponent<CapsuleCollider>(0.35f, 2.0f);
  auto& rb = b.addComponent<Rigidbody>();
  rb.setMass(10);
  rb.setFreezeRotation(true);
  GameObject& head = w.createObject("Head", &b.transform());
  head.transform().setLocalPosition({0, 0.6f, 0});
  GameObject& view = w.createObject("View", &head.transform());
  auto& camera = view.addComponent<Camera>();
  auto& c = b.addComponent<game::PlayerMovementController>();
  c.Head = head;
  c.GroundMask = 1u;
  c.ViewCamera = camera;
  auto& bob = view.addComponent<game::CameraBob>();
  bob.BobCamera = camera;
  bob.MovementController = c;
  bob.StrideInterval = 1.5f;
  bob.LandingDip.Duration = 0.1f;
  bob.LandingDip.Amount = 0.1f;
  return b;
}

const Catalog& catalog() {
  static const Catalog c = [] {
    Catalog cat;
    cat.addTemplate("Body", &buildBody);
    cat.addScene(kScene, "Field", [](World& w) {
      GameObject& floor = w.createObject("Floor");
      floor.setTag("3");
      floor.transform().setPosition({0, -0.5f, 0});
      floor.addComponent<BoxCollider>(Vec3{400, 1, 400});
    });
    return cat;
  }();
  return c;
}

void BM_HeadlessFrameWithTenBodies(benchmark::State& state) {
  const float dt = 1.0f / static_cast<float>(state.range(0));
  // The benchmark runs frames far faster than the wall clock; the server's message-rate limit
  // is raised so that it does not cut the client off for that.
  server::ServerOptions options;
  options.bind = "127.0.0.1";
  options.port = 0;
  options.limits.messagesPerSecond = 1e9;
  options.limits.messageBurst = 1e9;
  server::ServerThread roomServer(options, [](std::string_view) {});
  if (!roomServer.start()) {
    state.SkipWithError("no room server");
    return;
  }
  World world(WorldOptions{&catalog(), nullptr, 11, "bench"});
  game::attachServices(world, {"127.0.0.1:" + std::to_string(roomServer.port())});
  WorldScope scope(world);
  world.loadSceneNow(kScene);
  auto& net = net::NetworkClient::attach(world);
  if (!net.connectUsingSettings() || !stepUntil(world, [&] { return net.isConnected(); }) ||
      !net.createRoom("bench", {true, true, 16, false}) || !stepUntil(world, [&] { return net.inRoom(); })) {
    state.SkipWithError("no room on the embedded server");
    return;
  }
  for (int i = 0; i < kBodies; ++i)
    net.instantiate("Body", {static_cast<float>(i % 5) * 3, 1, static_cast<float>(i / 5) * 3}, Quat::identity());
  // Walk forwards and turn; jump now and then.
  Input& input = Input::of(world);
  input.script().setAxis("Vertical", 1, 0);
  input.script().setAxis("Mouse X", 0.5f, 0);
  for (int i = 0; i < 30; ++i) world.step(dt);
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 60 == 0) input.script().press(KeyCode::Space, world.time().unscaledTime);
    world.step(dt);
  }
  if (!net.inRoom() || world.findAll<game::PlayerMovementController>().size() != kBodies)
    state.SkipWithError("the client lost its room or its bodies");
  state.counters["fixedStepsPerFrame"] =
      benchmark::Counter(static_cast<double>(world.time().fixedStepCount) / static_cast<double>(world.time().frameCount));
}
// Frames at the cap of 120 per second, and frames of one fixed step each.
BENCHMARK(BM_HeadlessFrameWithTenBodies)->Arg(120)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Cost of the animation phase for a match's worth of player bodies.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Methods.h"
#include "engine/core/World.h"
#include "engine/media/anim/AnimationSystem.h"
#include "engine/media/anim/Animator.h"

namespace {

using engine::AnimatorParameterType;
using engine::ConditionMode;

// Receives the "Step" events that the Run state of the controller below carries. The name
// registered here has to match the event's name exactly, or the events find no handler.
struct Feet : engine::Component {
  int steps = 0;
  void step() { ++steps; }
  const engine::MethodTable* methods() const override {
    // Static, so the table is built on the first call and shared by all instances.
    static const engine::MethodTable t = engine::MethodTable().add("Step", &Feet::step);
    return &t;
  }
};

// A body-like controller: a locomotion layer with events and an upper-body layer.
std::shared_ptr<engine::AnimatorController> body() {
  auto c = std::make_shared<engine::AnimatorController>();
  c->parameters = {{"Run", AnimatorParameterType::Bool},   {"Speed", AnimatorParameterType::Float},
                   {"Crouch", AnimatorParameterType::Bool}, {"Weapon", AnimatorParameterType::Int},
                   {"Swing", AnimatorParameterType::Trigger}};
  engine::AnimatorLayer base{"Base", 1, "Idle", {}, {}};
  base.states = {{"Idle", 2, true, 1, {}},
                 {"Run", 0.6f, true, 1, {{0.1f, "Step", {}}, {0.4f, "Step", {}}}},
                 {"Crouch", 1, true, 1, {}}};
  base.transitions = {{"Idle", "Run", {{"Run", ConditionMode::If}}, {}, false},
                      {"Run", "Idle", {{"Run", ConditionMode::IfNot}}, {}, false},
                      {"", "Crouch", {{"Crouch", ConditionMode::If}}, {}, false},
                      {"Crouch", "Idle", {{"Crouch", ConditionMode::IfNot}}, {}, false}};
  engine::AnimatorLayer arms{"Arms", 1, "", {{"Hold", 1, true, 1, {}}, {"Swing", 0.5f, false, 1, {}}}, {}};
  arms.transitions = {{"", "Swing", {{"Swing", ConditionMode::If}}, {}, false},
                      {"Swing", "Hold", {}, 1.0f, false}};
  c->layers = {base, arms};
  return c;
}

void BM_AnimationPhase(benchmark::State& state) {
  engine::World world;
  engine::WorldScope scope(world);
  auto& system = world.addSystem<engine::AnimationSystem>();
  auto ctrl = body();
  std::vector<engine::Animator*> animators;
  for (int i = 0; i < state.range(0); ++i) {
    auto& o = world.createObject("body");
    o.addComponent<Feet>();
    auto& a = o.addComponent<engine::Animator>(ctrl);
    // Set once and never cleared, so the condition from Idle to Run holds and the timed passes can
    // include the footstep events.
    a.setBool("Run", true);
    animators.push_back(&a);
  }
  int frame = 0;
  for (auto _ : state) {
    // Game code sets a few parameters each frame, as the movement controller does.
    for (auto* a : animators) {
      a->setFloat("Speed", 3.5f);
      // The counter advances per animator, not per pass, which spreads the swings out: with 10
      // bodies one trigger falls on every third pass, with 100 bodies three or four fall on each
      // pass.
      if (++frame % 30 == 0) a->setTrigger("Swing");
    }
    // Called directly instead of through a world step, so that the figure holds the animation work
    // and the parameter writes alone.
    system.animate(world, 1.0f / 60);
  }
  // An item is one body for one pass, which makes the rates for 10 and 100 bodies comparable.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimationPhase)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();

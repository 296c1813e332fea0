// The frame order, start rules, fixed steps and time.

#include <gtest/gtest.h>

#include <functional>

#include "Recorder.h"
#include "engine/core/Application.h"
#include "engine/core/Stepping.h"

namespace engine::test {
namespace {

// Writes the phase in which each of its routine's waits resumes.
class Waiter : public Recorder {
 public:
  using Recorder::Recorder;
  void onStart() override {
    Recorder::onStart();
    startRoutine("r", run());
  }
  Routine run() {
    note("routine first step");
    co_await wait::fixedStep();
    note("after fixed wait");
    co_await wait::nextFrame();
    note("after frame wait");
    co_await wait::endOfFrame();
    note("after end-of-frame wait");
  }
};

class PhaseProbe : public WorldSystem {
 public:
  explicit PhaseProbe(Journal j) : j_(std::move(j)) {}
  void inputPoll(World&) override { j_->push_back("input"); }
  void physicsStep(World&, float) override { j_->push_back("physics"); }
  void networkPump(World&) override { j_->push_back("pump"); }
  void animate(World&, float) override { j_->push_back("animate"); }
  void networkSend(World&) override { j_->push_back("send"); }
  void render(World&) override { j_->push_back("render"); }
  Journal j_;
};

TEST(Frame, OrderOfHooksPhasesAndRoutinesOverFrames) {
  World world;
  auto j = makeJournal();
  world.addSystem<PhaseProbe>(j);
  WorldScope scope(world);
  world.createObject("a").addComponent<Waiter>(j, "a");
  EXPECT_EQ(*j, (std::vector<std::string>{"a:create", "a:enable"}));
  j->clear();

  // 1/50 s frames: exactly one fixed step each.
  world.step(0.02f);
  // The fixed-step wait resumes after the fixed hooks of the first fixed step after the wait.
  EXPECT_EQ(*j, (std::vector<std::string>{"input", "a:start", "a:routine first step", "a:fixed", "a:after fixed wait",
                                          "physics", "pump", "a:update", "animate", "a:late", "send", "render"}));
  j->clear();
  // The next-frame wait resumes after the per-frame hooks; the end-of-frame wait after drawing.
  world.step(0.02f);
  EXPECT_EQ(*j, (std::vector<std::string>{"input", "a:fixed", "physics", "pump", "a:update", "a:after frame wait",
                                          "animate", "a:late", "send", "render", "a:after end-of-frame wait"}));
  j->clear();
  world.step(0.02f);
  EXPECT_EQ(*j, (std::vector<std::string>{"input", "a:fixed", "physics", "pump", "a:update", "animate", "a:late",
                                          "send", "render"}));
}

// A system in a given place of the order that notes its pumps and draws, and can add another
// system while it pumps.
template <SystemOrder Place>
class PlacedProbe : public WorldSystem {
 public:
  PlacedProbe(Journal j, std::string name) : j_(std::move(j)), name_(std::move(name)) {}
  SystemOrder order() const override { return Place; }
  void networkPump(World& w) override {
    j_->push_back("pump " + name_);
    if (addDuringPump) addDuringPump(w);
  }
  void render(World&) override { j_->push_back("render " + name_); }
  std::function<void(World&)> addDuringPump;

 private:
  Journal j_;
  std::string name_;
};

TEST(Frame, SystemsRunInTheirPlaceOfTheOrderWhateverTheyWereAddedIn) {
  World world;
  auto j = makeJournal();
  world.addSystem<PlacedProbe<SystemOrder::Other>>(j, "other");
  world.addSystem<PlacedProbe<SystemOrder::Http>>(j, "http");
  auto& network = world.addSystem<PlacedProbe<SystemOrder::Network>>(j, "network");
  world.addSystem<PlacedProbe<SystemOrder::Input>>(j, "input");
  // One added while a phase runs joins from the next phase on.
  network.addDuringPump = [&](World& w) {
    w.addSystem<PlacedProbe<SystemOrder::Ui>>(j, "ui");
    network.addDuringPump = nullptr;
  };
  world.step(0.02f);
  EXPECT_EQ(*j, (std::vector<std::string>{"pump input", "pump network", "pump http", "pump other", "render input",
                                          "render ui", "render network", "render http", "render other"}));
  j->clear();
  world.step(0.02f);
  EXPECT_EQ((std::vector<std::string>(j->begin(), j->begin() + 5)),
            (std::vector<std::string>{"pump input", "pump ui", "pump network", "pump http", "pump other"}));
}

TEST(Frame, FixedStepsFollowScaledTime) {
  struct Case {
    float dt, timeScale;
    std::vector<int> stepsPerFrame;
  } cases[] = {
      {1.0f / 60, 1, {0, 1, 1, 1, 1}},  // 60 fps over a 50 Hz step
      {0.012f, 1, {0, 1, 0, 1}},
      {0.05f, 1, {2, 3, 2, 3}},           // 2.5 steps a frame
      {0.02f, 0, {0, 0, 0}},              // paused
      {0.02f, 2, {2, 2, 2}},
      {5.0f, 1, {16, 17}},                // a stall: at most a third of a second of steps
      {5.0f, 2, {16, 17}},                // also when time runs fast
  };
  for (const Case& c : cases) {
    World world;
    WorldScope scope(world);
    world.time().timeScale = c.timeScale;
    int fixed = 0;
    struct Counter : Component {
      int* n = nullptr;
      void onFixedUpdate() override { ++*n; }
    };
    world.createObject("c").addComponent<Counter>().n = &fixed;
    std::vector<int> got;
    for (std::size_t i = 0; i < c.stepsPerFrame.size(); ++i) {
      int before = fixed;
      world.step(c.dt);
      got.push_back(fixed - before);
    }
    EXPECT_EQ(got, c.stepsPerFrame) << "dt " << c.dt << " scale " << c.timeScale;
  }
}

TEST(Frame, FixedStepLengthIsBoundedBelow) {
  struct Case {
    float fixedDeltaTime;
    int steps;  // in one frame of 0.02 s
  } cases[] = {{1.0f / 64, 1}, {0.001f, 20}, {1e-12f, 200}, {0, 1}, {-1, 1}};
  for (const Case& c : cases) {
    World world;
    world.time().fixedDeltaTime = c.fixedDeltaTime;
    world.step(0.02f);
    EXPECT_EQ(world.time().fixedStepCount, static_cast<std::uint64_t>(c.steps)) << c.fixedDeltaTime;
  }
}

TEST(Frame, ComponentCreatedDuringFrameGetsStartBeforeItsFirstUpdate) {
  World world;
  auto j = makeJournal();
  WorldScope scope(world);
  struct Spawner : Recorder {
    using Recorder::Recorder;
    bool done = false;
    void onUpdate() override {
      Recorder::onUpdate();
      if (!done) gameObject().world().createObject("b").addComponent<Recorder>(journal_, "b");
      done = true;
    }
  };
  world.createObject("a").addComponent<Spawner>(j, "a");
  world.step(0.01f);
  world.step(0.01f);
  EXPECT_EQ(*j, (std::vector<std::string>{"a:create", "a:enable", "a:start", "a:update", "b:create", "b:enable",
                                          "a:late", "b:start", "a:fixed", "b:fixed", "a:update", "b:update",
                                          "a:late", "b:late"}));
}

TEST(Frame, DisabledComponentStartsWhenFirstEnabled) {
  World world;
  auto j = makeJournal();
  WorldScope scope(world);
  GameObject& o = world.createObject("a");
  world.beginBatch();
  auto& r = o.addComponent<Recorder>(j, "a");
  r.setEnabled(false);
  world.endBatch();
  world.step(0.01f);
  EXPECT_EQ(*j, (std::vector<std::string>{"a:create"}));
  r.setEnabled(true);
  world.step(0.01f);
  EXPECT_EQ(*j, (std::vector<std::string>{"a:create", "a:enable", "a:start", "a:fixed", "a:update", "a:late"}));
}

TEST(Frame, TimeAdvancesByScaledClampedDelta) {
  World world;
  world.step(0.1f);
  world.time().timeScale = 0.5f;
  world.step(0.1f);
  world.step(2.0f);  // clamped to the maximum delta
  EXPECT_NEAR(world.time().time, 0.1 + 0.05 + 0.3333 * 0.5, 1e-5);
  EXPECT_NEAR(world.time().unscaledTime, 2.2, 1e-5);
  EXPECT_EQ(world.time().frameCount, 3u);
}

// The wall-clock loop: frames last at least the cap's budget (only a lower bound, which a loaded
// machine can only lengthen), and a quit ends the loop after the frame that asked.
TEST(Frame, WallClockLoopKeepsTheFrameCapAndEndsOnQuit) {
  World world;
  WorldScope scope(world);
  struct Quitter : Component {
    int frames = 0;
    void onUpdate() override {
      if (++frames == 3) world().app().quit();
    }
  };
  auto& q = world.createObject("q").addComponent<Quitter>();
  world.setTargetFrameRate(100);
  world.run();
  EXPECT_EQ(q.frames, 3);
  EXPECT_EQ(world.time().frameCount, 3u);
  EXPECT_GE(world.time().unscaledTime, 2 * 0.01 - 1e-4) << "frames two and three each follow a 10 ms budget";

  World other;
  int asked = 0;
  other.run([&] { return ++asked <= 2; });
  EXPECT_EQ(other.time().frameCount, 2u);
}

TEST(Stepping, StepsEveryWorldUntilTheConditionAndCallsTheHookBetween) {
  World a, b;
  World* both[] = {&a, &b};
  int between = 0;
  StepOptions opts;
  opts.dt = 0.05f;
  opts.between = [&] { ++between; };
  EXPECT_TRUE(stepUntil(both, [&] { return b.time().time >= 0.5; }, opts));
  EXPECT_EQ(a.time().frameCount, 10u);
  EXPECT_EQ(b.time().frameCount, 10u);
  EXPECT_EQ(between, 10);

  opts.maxFrames = 3;
  EXPECT_FALSE(stepUntil(a, [] { return false; }, opts)) << "gives up at its limit";
  EXPECT_EQ(a.time().frameCount, 13u);
  stepFrames(b, 4, opts);
  EXPECT_EQ(b.time().frameCount, 14u);
}

}  // namespace
}  // namespace engine::test

// Routine waits and the rules that stop them; repeating calls.

#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Log.h"
#include "engine/core/Stepping.h"

namespace engine::test {
namespace {

class Worker : public Component {
 public:
  std::vector<std::string> log;
  int ticks = 0;

  // Takes name by value so that the routine keeps its own copy across the waits, when the caller's
  // string may be gone.
  Routine count(std::string name, double seconds, int times) {
    for (int i = 0; i < times; ++i) {
      log.push_back(name + std::to_string(i));
      co_await wait::seconds(seconds);
    }
    log.push_back(name + " done");
  }
  Routine withArgument(int n) {
    log.push_back("arg " + std::to_string(n));
    co_await wait::nextFrame();
    log.push_back("arg after frame");
  }
  // The flag is read through the pointer on later frames, so it must outlive the wait.
  Routine waitFlag(bool* flag) {
    co_await wait::until([flag] { return *flag; });
    log.push_back("flag seen");
  }
  Routine stopsItself() {
    log.push_back("before stop");
    // Stopping does not cut the running step short: the code goes on to the next co_await and is
    // not resumed from there.
    stopAllRoutines();
    log.push_back("rest of the step still runs");
    co_await wait::nextFrame();
    log.push_back("never");
  }
  Routine throws() {
    // Waiting first makes the throw happen in a later frame, not inside the call that starts the
    // routine.
    co_await wait::nextFrame();
    throw std::runtime_error("boom");
  }
  void tick() { ++ticks; }

  const MethodTable* methods() const override {
    static const MethodTable table =
        MethodTable().addRoutine("WithArgument", &Worker::withArgument).add("Tick", &Worker::tick);
    return &table;
  }
};

// Kept free of gtest so that two test classes can share it and StopRules can build one per case.
// The members must stay in this order, since each initialiser uses the ones above it.
struct Fixture {
  World world;
  WorldScope scope{world};
  GameObject& obj = world.createObject("worker");
  Worker& w = obj.addComponent<Worker>();
  void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.step(dt);
  }
};

struct Routines : ::testing::Test, Fixture {};

TEST_F(Routines, FirstStepRunsInsideStartAndSecondsCountGameTime) {
  w.startRoutine("c", w.count("c", 0.25, 2));
  EXPECT_EQ(w.log, (std::vector<std::string>{"c0"}));
  frames(2);  // 0.2 s
  EXPECT_EQ(w.log.size(), 1u);
  frames(1);  // 0.3 s
  EXPECT_EQ(w.log, (std::vector<std::string>{"c0", "c1"}));
  world.time().timeScale = 0;
  frames(10);
  EXPECT_EQ(w.log.size(), 2u) << "no game time passes at time scale 0";
  world.time().timeScale = 1;
  // c1 was logged at 0.3 s and waits 0.25 s, until 0.55 s. The ten frames at scale 0 add nothing,
  // so the third frame here, at 0.6 s, ends the routine.
  frames(3);
  EXPECT_EQ(w.log.back(), "c done");
  EXPECT_EQ(w.runningRoutines(), 0);
}

TEST_F(Routines, ZeroWaitResumesOnALaterFrameNeverInsideTheCall) {
  w.startRoutine("z", w.count("z", 0, 1));
  EXPECT_EQ(w.log, (std::vector<std::string>{"z0"}));
  frames(1);
  EXPECT_EQ(w.log, (std::vector<std::string>{"z0", "z done"}));
}

TEST_F(Routines, StartedByNameWithAnIntegerArgument) {
  EXPECT_TRUE(w.startRoutine("WithArgument", 7));
  EXPECT_FALSE(w.startRoutine("Missing", 7));
  frames(1);
  EXPECT_EQ(w.log, (std::vector<std::string>{"arg 7", "arg after frame"}));
}

TEST_F(Routines, ConditionWaitChecksEachFrame) {
  bool flag = false;
  w.startRoutine(w.waitFlag(&flag));
  frames(3);
  EXPECT_TRUE(w.log.empty());
  flag = true;
  frames(1);
  EXPECT_EQ(w.log, (std::vector<std::string>{"flag seen"}));
}

TEST_F(Routines, StopRules) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> act;
    std::vector<int> expectedRunning;  // routines "a", "b" after the act and a frame
  };
  // Each case has its own world, where routine a is started first and so has the id 1. The last
  // case shows that disabling the component alone, unlike switching its object off, leaves
  // routines running.
  Case cases[] = {
      {"stop one by id", [](Fixture& f) { f.w.stopRoutine(1); }, {0, 1}},
      {"stop all of a name", [](Fixture& f) { f.w.stopRoutines("a"); }, {0, 1}},
      {"stop all of the component", [](Fixture& f) { f.w.stopAllRoutines(); }, {0, 0}},
      {"switch the object off", [](Fixture& f) { f.obj.setActive(false); }, {0, 0}},
      {"switch a parent off", [](Fixture& f) {
         auto& p = f.world.createObject("parent");
         f.obj.transform().setParent(&p.transform());
         p.setActive(false);
       }, {0, 0}},
      {"destroy the object", [](Fixture& f) { f.world.destroy(f.obj); }, {-1, -1}},
      {"disable only the component", [](Fixture& f) { f.w.setEnabled(false); }, {1, 1}},
  };
  for (Case& c : cases) {
    Fixture f;  // a fresh world per case
    f.w.startRoutine("a", f.w.count("a", 10, 5));
    f.w.startRoutine("b", f.w.count("b", 10, 5));
    c.act(f);
    f.frames(1);
    // -1 marks the case where the component is gone. f.w then refers to a destroyed object, so
    // only the scheduler is asked.
    if (c.expectedRunning[0] < 0) {
      EXPECT_EQ(f.world.scheduler().size(), 0u) << c.what;
      continue;
    }
    EXPECT_EQ(f.w.runningRoutines("a"), c.expectedRunning[0]) << c.what;
    EXPECT_EQ(f.w.runningRoutines("b"), c.expectedRunning[1]) << c.what;
    f.obj.setActive(true);
    // 200 frames are 20 s, well past the 10 s wait, so a routine that still runs logs a1 once and
    // a stopped one never does.
    f.frames(200);
    // Stopped routines never run another step, even when the object comes back.
    const auto count = std::count(f.w.log.begin(), f.w.log.end(), std::string("a1"));
    EXPECT_EQ(count, c.expectedRunning[0]) << c.what;
  }
}

TEST_F(Routines, StoppingItselfFinishesTheCurrentStepOnly) {
  w.startRoutine(w.stopsItself());
  frames(2);
  EXPECT_EQ(w.log, (std::vector<std::string>{"before stop", "rest of the step still runs"}));
  EXPECT_EQ(world.scheduler().size(), 0u);
}

TEST_F(Routines, ExceptionEndsTheRoutineNotTheGame) {
  ScopedLogCapture capture;
  w.startRoutine(w.throws());
  frames(2);
  EXPECT_EQ(world.scheduler().size(), 0u);
  EXPECT_TRUE(capture.contains(LogLevel::Error, "boom"));
}

TEST_F(Routines, RoutineOnInactiveObjectDoesNotStart) {
  obj.setActive(false);
  // w.count only creates the routine. The id 0 means the start was refused, and the empty log
  // shows that the body was not entered.
  EXPECT_EQ(w.startRoutine(w.count("x", 1, 1)), 0u);
  EXPECT_TRUE(w.log.empty());
}

struct Repeating : ::testing::Test, Fixture {};

TEST_F(Repeating, CatchesUpInGameTimeOverALongFrame) {
  w.invokeRepeating("Tick", 0.5f, 0.1f);
  frames(4);  // 0.4 s: not yet
  EXPECT_EQ(w.ticks, 0);
  frames(1);  // 0.5 s: the first call
  EXPECT_EQ(w.ticks, 1);
  // Calls that fell due within one long frame are all made in it, which takes ticks from 1 to 4 in
  // a single step.
  world.step(0.3f);  // 0.8 s: 0.6, 0.7, 0.8
  EXPECT_EQ(w.ticks, 4);
  EXPECT_TRUE(w.isInvoking("Tick"));
  w.cancelInvoke("Tick");
  frames(5);
  EXPECT_EQ(w.ticks, 4);
  EXPECT_FALSE(w.isInvoking("Tick"));
}

TEST_F(Repeating, SingleDelayedCallAndUnknownNames) {
  ScopedLogCapture capture;
  w.invoke("Tick", 0.15f);
  w.invokeRepeating("Nope", 0, 1);
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "Nope"));
  frames(5);
  EXPECT_EQ(w.ticks, 1);
  EXPECT_FALSE(w.isInvoking("Tick"));
}

TEST_F(Repeating, DestroyedComponentStopsBeingCalled) {
  w.invokeRepeating("Tick", 0, 0.1f);
  frames(2);
  // Read before the destruction, because w must not be used once the component is gone. The handle
  // is checked instead.
  int before = w.ticks;
  Ref<Worker> ref(w);
  world.destroy(w);
  frames(3);
  EXPECT_FALSE(ref);
  EXPECT_GT(before, 0);
}

// The first step runs inside the call that starts it, with the routine's own world current
// even when the caller stands in another world's scope (or in none).
TEST(RoutineWorld, FirstStepRunsWithItsOwnWorldCurrent) {
  // Adds one entry in the first step and one after the wait, each true if the component's own
  // world was current.
  struct Where : Component {
    std::vector<bool> own;
    Routine look() {
      own.push_back(World::currentOrNull() == &world());
      co_await wait::nextFrame();
      own.push_back(World::currentOrNull() == &world());
    }
  };
  World mine;
  World other;
  Where& w = mine.createObject("w").addComponent<Where>();
  // Started once with no world current and once inside the other world's scope. Two starts with
  // two entries each give the four values expected below.
  w.startRoutine("look", w.look());
  {
    WorldScope scope(other);
    w.startRoutine("look", w.look());
  }
  mine.step(0.1f);
  EXPECT_EQ(w.own, (std::vector<bool>{true, true, true, true}));
}

}  // namespace
}  // namespace engine::test

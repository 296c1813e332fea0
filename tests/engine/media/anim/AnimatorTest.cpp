// Animator parameters, transitions, layers, named states and animation events.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/World.h"
#include "engine/media/anim/AnimationSystem.h"
#include "engine/media/anim/Animator.h"

namespace engine {
namespace {

using P = AnimatorParameterType;
using M = ConditionMode;

// Writes the events it receives; registered by name, so it hears them while disabled too.
class Listener : public Component {
 public:
  std::vector<std::string> heard;
  void step() { heard.push_back("step"); }
  void hit(int limb) { heard.push_back("hit " + std::to_string(limb)); }
  const MethodTable* methods() const override {
    static const MethodTable t = MethodTable().add("Step", &Listener::step).add("Hit", &Listener::hit);
    return &t;
  }
};

std::shared_ptr<AnimatorController> bodyController() {
  auto c = std::make_shared<AnimatorController>();
  c->parameters = {{"Run", P::Bool}, {"Speed", P::Float, 0.5f}, {"Weapon", P::Int, 2}, {"Swing", P::Trigger}};
  AnimatorLayer base{"Base", 1, "Idle", {}, {}};
  base.states = {{"Idle", 1, true, 1, {}},
                 {"Run", 0.5f, true, 1, {{0.1f, "Step", {}}}},
                 {"Swing", 0.4f, false, 1, {{0.2f, "Hit", Value(3)}}}};
  base.transitions = {
      {"", "Swing", {{"Swing", M::If}}, {}, false},
      {"Idle", "Run", {{"Run", M::If}}, {}, false},
      {"Run", "Idle", {{"Run", M::IfNot}}, {}, false},
      {"Swing", "Idle", {}, 1.0f, false},
  };
  AnimatorLayer arms{"Arms", 0, "", {{"Hold", 1, true, 1, {}}, {"Aim", 1, true, 1, {}}, {"Swing", 1, false, 1, {}}}, {}};
  c->layers = {base, arms};
  return c;
}

class AnimatorTest : public testing::Test {
 protected:
  World world;
  WorldScope scope{world};
  AnimationSystem& system = world.addSystem<AnimationSystem>();
  GameObject& body = world.createObject("body");
  Listener& listener = body.addComponent<Listener>();
  Animator& anim = body.addComponent<Animator>(bodyController());

  void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.step(dt);
  }
};

TEST_F(AnimatorTest, ParametersByNameIgnoreUnknownNamesAndOtherTypes) {
  EXPECT_FALSE(anim.getBool("Run"));
  EXPECT_EQ(anim.getFloat("Speed"), 0.5f);
  EXPECT_EQ(anim.getInteger("Weapon"), 2);
  anim.setBool("Run", true);
  anim.setFloat("Speed", -3.25f);
  anim.setInteger("Weapon", 7);
  anim.setTrigger("Swing");
  EXPECT_TRUE(anim.getBool("Run"));
  EXPECT_EQ(anim.getFloat("Speed"), -3.25f);
  EXPECT_EQ(anim.getInteger("Weapon"), 7);
  EXPECT_TRUE(anim.getTrigger("Swing"));

  // Unknown names and calls of the wrong type change nothing and read as defaults.
  anim.setBool("Jump", true);
  anim.setFloat("Run", 0);
  anim.setInteger("Speed", 1);
  anim.setBool("Weapon", false);
  anim.setTrigger("Run");
  EXPECT_FALSE(anim.getBool("Jump"));
  EXPECT_TRUE(anim.getBool("Run"));
  EXPECT_EQ(anim.getFloat("Speed"), -3.25f);
  EXPECT_EQ(anim.getInteger("Weapon"), 7);
  EXPECT_EQ(anim.getFloat("Nothing"), 0.0f);
  EXPECT_FALSE(anim.hasParameter("Jump"));
}

TEST(AnimatorConditions, EachModeFiresOnlyWhenItHolds) {
  struct Case {
    P type;
    M mode;
    float threshold;
    float value;
    bool fires;
  };
  const Case cases[] = {
      {P::Bool, M::If, 0, 1, true},         {P::Bool, M::If, 0, 0, false},
      {P::Bool, M::IfNot, 0, 0, true},      {P::Bool, M::IfNot, 0, 1, false},
      {P::Trigger, M::If, 0, 1, true},      {P::Trigger, M::If, 0, 0, false},
      {P::Float, M::Greater, 0.5f, 0.6f, true}, {P::Float, M::Greater, 0.5f, 0.5f, false},
      {P::Float, M::Less, 0.5f, 0.4f, true},    {P::Float, M::Less, 0.5f, 0.5f, false},
      {P::Int, M::Greater, 2, 3, true},     {P::Int, M::Greater, 2, 2, false},
      {P::Int, M::Less, 2, 1, true},        {P::Int, M::Less, 2, 2, false},
      {P::Int, M::Equals, 2, 2, true},      {P::Int, M::Equals, 2, 3, false},
      {P::Int, M::NotEqual, 2, 3, true},    {P::Int, M::NotEqual, 2, 2, false},
      {P::Float, M::If, 0, 1, false},       // a float is never "set"
  };
  World world;
  WorldScope scope(world);
  world.addSystem<AnimationSystem>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " mode " << int(c.mode) << " value " << c.value);
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->parameters = {{"p", c.type}};
    ctrl->layers = {{"Base", 1, "", {{"A", 1, true, 1, {}}, {"B", 1, true, 1, {}}}, {{"A", "B", {{"p", c.mode, c.threshold}}, {}, false}}}};
    auto& a = world.createObject("o").addComponent<Animator>(ctrl);
    switch (c.type) {
      case P::Bool: a.setBool("p", c.value != 0); break;
      case P::Float: a.setFloat("p", c.value); break;
      case P::Int: a.setInteger("p", static_cast<int>(c.value)); break;
      case P::Trigger: if (c.value != 0) a.setTrigger("p"); break;
    }
    world.step(0.05f);
    EXPECT_EQ(a.currentState(), c.fires ? "B" : "A");
  }
}

TEST_F(AnimatorTest, TriggersStayUntilATransitionUsesThem) {
  // Set during a state with no trigger transition of its own: the any-state swing still uses it.
  anim.setTrigger("Swing");
  frames(1);
  EXPECT_EQ(anim.currentState(), "Swing");
  EXPECT_FALSE(anim.getTrigger("Swing"));
  // A trigger that no transition reads stays set over frames.
  auto ctrl = bodyController();
  ctrl->layers[0].transitions.erase(ctrl->layers[0].transitions.begin());
  anim.setController(ctrl);
  anim.setTrigger("Swing");
  frames(5);
  EXPECT_TRUE(anim.getTrigger("Swing"));
  EXPECT_EQ(anim.currentState(), "Idle");
  anim.resetTrigger("Swing");
  EXPECT_FALSE(anim.getTrigger("Swing"));
}

TEST_F(AnimatorTest, TransitionsOnConditionsAndExitTimes) {
  anim.setBool("Run", true);
  frames(1);
  EXPECT_EQ(anim.currentState(), "Run");
  anim.setBool("Run", false);
  frames(1);
  EXPECT_EQ(anim.currentState(), "Idle");

  // The swing does not loop; it leaves at its exit time of one length (0.4 s).
  anim.setTrigger("Swing");
  frames(1);
  ASSERT_EQ(anim.currentState(), "Swing");
  frames(2);
  EXPECT_EQ(anim.currentState(), "Swing");
  EXPECT_NEAR(anim.normalizedTime(), 0.75f, 1e-5f);
  frames(1);
  EXPECT_EQ(anim.currentState(), "Swing");
  EXPECT_FLOAT_EQ(anim.normalizedTime(), 1.0f);  // held at its end
  frames(1);
  EXPECT_EQ(anim.currentState(), "Idle");
}

TEST_F(AnimatorTest, EventTimesFireOncePerPassAcrossLoops) {
  struct Case {
    const char* state;
    float speed;
    int frames;
    float dt;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"Run", 1, 1, 0.05f, {}},                                      // not yet at 0.1 s
      {"Run", 1, 1, 0.1f, {"step"}},                                 // the event at 0.1 s
      {"Run", 1, 3, 0.25f, {"step", "step"}},                        // 0.75 s: cycles 1 and 2
      {"Run", 4, 1, 0.3f, {"step", "step", "step"}},                 // several cycles in one frame
      {"Run", 2, 5, 0.1f, {"step", "step"}},                         // 1.0 s of state time
      {"Swing", 1, 10, 0.1f, {"hit 3"}},                             // no loop: once only
      {"Swing", 10, 1, 0.3f, {"hit 3"}},                             // passed over in one frame
      {"Swing", 0.5f, 3, 0.1f, {}},                                  // 0.15 s: short of 0.2 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " speed " << c.speed << " " << c.frames << " x " << c.dt);
    anim.setController(bodyController());
    // Held by a condition so that no transition leaves the state during the case.
    anim.setBool("Run", true);
    anim.play(c.state, 0);
    anim.speed = c.speed;
    listener.heard.clear();
    if (std::string(c.state) == "Swing") {
      // Without the exit transition, the swing stays and holds its end.
      auto ctrl = bodyController();
      ctrl->layers[0].transitions.clear();
      anim.setController(ctrl);
      anim.play("Swing", 0);
    }
    frames(c.frames, c.dt);
    EXPECT_EQ(listener.heard, c.heard);
  }
  // A step of more cycles than can be counted: a bounded number of passes still fire.
  anim.setController(bodyController());
  anim.setBool("Run", true);
  anim.play("Run", 0);
  anim.speed = 1e30f;
  listener.heard.clear();
  frames(2);
  EXPECT_GE(listener.heard.size(), 2u);
  EXPECT_LE(listener.heard.size(), 2u * 64);
}

TEST_F(AnimatorTest, AnimationEventReachesADisabledComponent) {
  listener.setEnabled(false);
  anim.play("Swing");
  frames(3);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"hit 3"}));
}

TEST_F(AnimatorTest, LayersWeightsAndNamedStates) {
  ASSERT_EQ(anim.layerCount(), 2);
  EXPECT_EQ(anim.layerIndex("Arms"), 1);
  EXPECT_EQ(anim.layerIndex("Legs"), -1);
  EXPECT_EQ(anim.layerWeight(1), 0.0f);
  EXPECT_EQ(anim.currentState(1), "Hold");  // the first state without a default
  for (float w : {0.25f, 2.5f, -1.0f}) {
    anim.setLayerWeight(1, w);
    EXPECT_EQ(anim.layerWeight(1), w);  // unclamped
  }
  anim.setLayerWeight(5, 1);
  EXPECT_EQ(anim.layerWeight(5), 0.0f);

  anim.play("Aim", 1, 0.5f);
  EXPECT_EQ(anim.currentState(1), "Aim");
  EXPECT_FLOAT_EQ(anim.normalizedTime(1), 0.5f);
  EXPECT_EQ(anim.currentState(0), "Idle");
  // Layer -1: the first layer that has the state.
  anim.play("Swing");
  EXPECT_EQ(anim.currentState(0), "Swing");
  EXPECT_EQ(anim.currentState(1), "Aim");
  anim.play("Swing", 1);
  EXPECT_EQ(anim.currentState(1), "Swing");

  ScopedLogCapture log;
  anim.play("Dance");
  anim.play("Aim", 0);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "no state 'Dance'"));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "no state 'Aim' on layer 0"));
  EXPECT_EQ(anim.currentState(0), "Swing");
}

TEST_F(AnimatorTest, OnlyEnabledAnimatorsAdvanceAtTheirPlaybackSpeed) {
  frames(1, 0.25f);
  EXPECT_FLOAT_EQ(anim.normalizedTime(), 0.25f);
  anim.setEnabled(false);
  frames(2, 0.25f);
  EXPECT_FLOAT_EQ(anim.normalizedTime(), 0.25f);
  anim.setEnabled(true);
  anim.speed = 0.5f;
  frames(1, 0.25f);
  EXPECT_FLOAT_EQ(anim.normalizedTime(), 0.375f);
  body.setActive(false);
  frames(1, 0.25f);
  EXPECT_FLOAT_EQ(anim.normalizedTime(), 0.375f);
  // Game time drives animation: nothing moves while the time scale is 0.
  body.setActive(true);
  world.time().timeScale = 0;
  frames(1, 0.25f);
  EXPECT_FLOAT_EQ(anim.normalizedTime(), 0.375f);
}

TEST_F(AnimatorTest, AnEventThatDestroysTheObjectStopsTheRest) {
  class Destroyer : public Component {
   public:
    explicit Destroyer(int* calls) : calls_(calls) {}
    void step() { world().destroy(gameObject()); ++*calls_; }
    int* calls_;
    const MethodTable* methods() const override {
      static const MethodTable t = MethodTable().add("Step", &Destroyer::step);
      return &t;
    }
  };
  int calls = 0;
  body.addComponent<Destroyer>(&calls);
  anim.setBool("Run", true);
  anim.play("Run");
  anim.speed = 4;
  world.step(0.3f);  // several cycles of events in one frame
  EXPECT_EQ(calls, 1);  // the object is gone by the end of the frame
}

}  // namespace
}  // namespace engine

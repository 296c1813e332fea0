// The small in-match helpers: the camera shake, the animation event, the target destroyer and
// the control setter, alone and in the player template.

#include <gtest/gtest.h>

#include <cmath>

#include "Health.h"
#include "engine/core/Methods.h"
#include "engine/media/render/Camera.h"
#include "game/match/AnimationEvent.h"
#include "game/match/CameraShake.h"
#include "game/match/ControlSetter.h"
#include "game/match/TargetDestroyer.h"

namespace game::test {
namespace {

// Checks small components through the calls that drive them in play. The shake tests start shakes
// on a bare camera and follow its local position and field of view frame by frame; the next tests
// call methods by name, as an animation would, or toggle an object. The last test joins two
// clients in a room and checks the same parts wired into the player template, where a landing
// reaches the shake through the arms.
constexpr float kFrame = 1.0f / 60;

class ShakeTest : public ::testing::Test {
 protected:
  ShakeTest() : scope_(world) {
    engine::GameObject& o = world.createObject("Camera");
    // A rest position away from zero on each axis, so a return to rest can't be mistaken for a
    // reset to the origin.
    o.transform().setLocalPosition({0.1f, 0.2f, 0.3f});
    camera = &o.addComponent<engine::Camera>();
    shake = &o.addComponent<CameraShake>();
    shake->ShakeCamera = *camera;
    world.step(kFrame);
  }
  engine::Vec3 at() const { return shake->transform().localPosition(); }

  engine::World world;
  engine::Camera* camera = nullptr;
  CameraShake* shake = nullptr;

 private:
  engine::WorldScope scope_;
};

TEST_F(ShakeTest, NarrowViewDoesNotShake) {
  EXPECT_EQ(CameraShake::Instance(), shake);
  // The limit itself is excluded: a view of 80 stays still and 80.5 shakes.
  struct Case {
    float fov;
    bool shakes;
  } cases[] = {{80, false}, {60, false}, {80.5f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fov);
    // Set again for each case, since a shake leaves the view at its last width.
    camera->setFieldOfView(c.fov);
    shake->transform().setLocalPosition({0.1f, 0.2f, 0.3f});
    shake->StartShake(1, 0.5f);
    // Read before any step: StartShake applies its first frame before it returns.
    EXPECT_EQ(camera->fieldOfView() != c.fov, c.shakes);
    // 90 frames are 1.5 s, past the end of the one-second shake.
    for (int i = 0; i < 90; ++i) world.step(kFrame);
    EXPECT_EQ(at(), (engine::Vec3{0.1f, 0.2f, 0.3f}));
  }
}

TEST_F(ShakeTest, ShakeNarrowsTheViewAndShrinksItsOffsets) {
  camera->setFieldOfView(90);
  shake->StartShake(1, 0.5f);
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 87) << "the first frame";
  float largest = 0;
  for (int frame = 1; frame < 60; ++frame) {
    world.step(kFrame);
    const float t = frame * kFrame;
    const engine::Vec3 p = at();
    // At rest x is 0.1 and y is 0.2, yet both must be zero or less during the shake: the offsets
    // replace the rest values instead of adding to them.
    EXPECT_LE(p.x, 0);
    EXPECT_LE(p.y, 0);
    EXPECT_FLOAT_EQ(p.z, 0.3f) << "depth stays";
    // The bound falls in a straight line from the strength to zero: half-way through, at t = 0.5,
    // it is 0.5 x 0.5 = 0.25.
    EXPECT_LE(-p.x, (1 - t) * 0.5f + 1e-4f) << "shrinking with time";
    largest = std::max(largest, -p.x);
    // The view has settled at 85 by two thirds of the duration, while the offsets go on.
    if (t > 0.67f) {
      EXPECT_FLOAT_EQ(camera->fieldOfView(), 85);
    }
  }
  // The upper bound alone would also pass for a camera that never moves.
  EXPECT_GT(largest, 0.2f);
  for (int i = 0; i < 5; ++i) world.step(kFrame);
  EXPECT_EQ(at(), (engine::Vec3{0.1f, 0.2f, 0.3f})) << "back at rest";
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 85) << "the view keeps its last width";
}

TEST_F(ShakeTest, EmptyShakeGoesBackToRestAtOnce) {
  camera->setFieldOfView(90);
  // Zero and negative durations change neither view nor position, not even for the first frame.
  for (float d : {0.0f, -1.0f}) {
    shake->StartShake(d, 1);
    EXPECT_EQ(camera->fieldOfView(), 90);
    EXPECT_EQ(at(), (engine::Vec3{0.1f, 0.2f, 0.3f}));
  }
}

// A shake that interrupts another goes back to where the first began, so shakes in a row
// cannot walk the camera away.
TEST_F(ShakeTest, InterruptingShakesKeepTheFirstRestPosition) {
  camera->setFieldOfView(90);
  for (int k = 0; k < 20; ++k) {
    // Each shake is cut off after 5 of its 60 frames, while the camera is still displaced. Taking
    // the current position as rest at that moment would add a little drift on each of the 20
    // rounds.
    shake->StartShake(1, 0.5f);
    for (int i = 0; i < 5; ++i) world.step(kFrame);
  }
  EXPECT_EQ(shake->restPosition(), (engine::Vec3{0.1f, 0.2f, 0.3f}));
  // The last shake has already run 5 frames, so 70 more see it through its 60.
  for (int i = 0; i < 70; ++i) world.step(kFrame);
  EXPECT_EQ(at(), (engine::Vec3{0.1f, 0.2f, 0.3f}));
}

TEST(AnimationEventTest, RaisesTheBoundHandlersInOrderEvenWhenDisabled) {
  engine::World world;
  engine::WorldScope scope(world);
  engine::GameObject& o = world.createObject("Arms");
  auto& relay = o.addComponent<AnimationEvent>();
  std::vector<int> order;
  relay.OnRaise.addListener([&] { order.push_back(1); });
  relay.OnRaise.addListener([&] { order.push_back(2); });
  // A call by name must still reach the component while it is disabled.
  relay.setEnabled(false);
  EXPECT_EQ(engine::callByName(o, "RaiseEvent", {}), 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(TargetDestroyerTest, DestroysTheComponentAndKeepsItsObject) {
  engine::World world;
  engine::WorldScope scope(world);
  engine::GameObject& o = world.createObject("Effect");
  auto& target = o.addComponent<AnimationEvent>();
  auto& destroyer = o.addComponent<TargetDestroyer>();
  destroyer.Target = target;
  const engine::Ref<engine::GameObject> object(o);
  EXPECT_EQ(engine::callByName(o, "DestroyTarget", {}), 1);
  // Gives the destruction a frame to take effect before the Refs are read.
  world.step(kFrame);
  EXPECT_FALSE(destroyer.Target);
  EXPECT_TRUE(object);
  destroyer.DestroyTarget();  // nothing left to destroy
  world.step(kFrame);
  EXPECT_TRUE(object);
}

TEST(ControlSetterTest, WithoutALocalBodyNothingHappens) {
  engine::World world;
  engine::WorldScope scope(world);
  engine::GameObject& o = world.createObject("Scope");
  o.addComponent<ControlSetter>().SetIndex = 2;
  world.step(kFrame);
  // Closing and opening the object runs the enable path again, still with no body to set controls
  // on. The test passes by getting through without a crash.
  o.setActive(false);
  o.setActive(true);
  SUCCEED();
}

// In the template: the scope shows the sniper's controls each time it opens, the death view the
// plain ones; a hard landing raises the camera's shake through the arms' animation.
class TemplateHelpersTest : public HealthTest {};

TEST_F(TemplateHelpersTest, ControlSetsAndTheLandingShake) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  NetworkPlayer& own = *localBody(*alice_);
  auto shown = [&] {
    std::vector<bool> out;
    for (auto& s : own.ControlSets) out.push_back(s->activeSelf());
    return out;
  };
  alice_->in([&] { own.ScopeOverlay->setActive(true); });
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
  alice_->in([&] {
    own.ScopeOverlay->setActive(false);
    // Picks another set while the scope is closed, so the check below passes only if opening it
    // again applies index 2 anew.
    own.ShowOnly(1);
    own.ScopeOverlay->setActive(true);
  });
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true})) << "re-enabled, the same set again";

  CameraShake* shake = alice_->in([] { return CameraShake::Instance(); });
  ASSERT_NE(shake, nullptr);
  EXPECT_EQ(shake->ShakeCamera.get(), own.Controller->ViewCamera.get());
  // Fast enough for the landing reaction, which starts at 7, but below the 9 at which a fall
  // begins to hurt, so only the arms' animation is in play.
  alice_->in([&] { own.Land(8); });
  frames(2);
  // A view of 90 drops to 87 in a shake's first frame; the extra 0.01 is rounding room.
  EXPECT_LT(own.Controller->ViewCamera->fieldOfView(), 87.01f);
  EXPECT_EQ(shake->runningRoutines("ShakeCam"), 1) << "the landing shakes the view";
}

}  // namespace
}  // namespace game::test

// The mouse look: pitch clamp, sensitivity, smoothing and the recoil kick.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/math/Quat.h"
#include "engine/media/input/Input.h"
#include "game/match/MouseLook.h"

namespace game::test {
namespace {

using namespace engine;

// The signed pitch of a rotation about X, in degrees (positive looks down).
float pitchOf(Quat q) {
  q = normalized(q);
  return 2 * std::atan2(q.x, q.w) * kRad2Deg;
}
float yawOf(Quat q) {
  q = normalized(q);
  return 2 * std::atan2(q.y, q.w) * kRad2Deg;
}

class LookScene : public ::testing::Test {
 protected:
  LookScene() : world(WorldOptions{nullptr, nullptr, 99, "look"}), scope_(world) {
    body = &world.createObject("Body").transform();
    head = &world.createObject("Head", body).transform();
    look.InitTargets(*body, *head);
  }
  // One frame of look axes, then the look's update in that frame.
  void frame(float mouseX, float mouseY, float dt = 0.1f) {
    Input& in = Input::of(world);
    in.script().setAxis("Mouse X", mouseX, world.time().unscaledTime);
    in.script().setAxis("Mouse Y", mouseY, world.time().unscaledTime);
    world.step(dt);
    look.UpdateLook(*body, *head);
  }

  World world;
  MouseLook look;
  Transform* body = nullptr;
  Transform* head = nullptr;

 private:
  WorldScope scope_;
};

TEST(MouseLookTest, ClampPitchKeepsThePitchWithin85Degrees) {
  struct Case {
    float in, out;
  };
  for (Case c : {Case{0, 0}, Case{30, 30}, Case{-60, -60}, Case{85, 85}, Case{86, 85}, Case{120, 85},
                 Case{-100, -85}, Case{179, 85}}) {
    const Quat q = MouseLook::ClampPitch(angleAxis(c.in, Vec3::right()));
    EXPECT_FLOAT_EQ(q.w, 1) << c.in;
    EXPECT_NEAR(pitchOf(q), c.out, 1e-3f) << c.in;
  }
  // The body's yaw part is not touched by the clamp.
  const Quat yawed = normalized(MouseLook::ClampPitch(angleAxis(40, Vec3::up())));
  EXPECT_NEAR(yawOf(yawed), 40, 1e-3f);
}

TEST_F(LookScene, HoldingTheLookAxisStopsAt85Degrees) {
  struct Case {
    float mouseY;
    float pitch;
  };
  // A positive "Mouse Y" looks up, which is a negative turn about X.
  for (Case c : {Case{5, -85}, Case{-5, 85}}) {
    for (int i = 0; i < 30; ++i) frame(0, c.mouseY);
    EXPECT_NEAR(pitchOf(head->localRotation()), c.pitch, 1e-2f) << c.mouseY;
    EXPECT_NEAR(pitchOf(look.HeadTargetRotation), c.pitch, 1e-2f) << c.mouseY;
  }
  // A shot at the upper limit leaves the view there.
  for (int i = 0; i < 30; ++i) frame(0, 5);
  look.Shoot(10);
  frame(0, 0);
  EXPECT_NEAR(pitchOf(head->localRotation()), -85, 1e-2f);
  // The yaw has no limit.
  const Quat before = body->localRotation();
  for (int i = 0; i < 10; ++i) frame(10, 0);
  EXPECT_NEAR(angle(body->localRotation(), before), 40, 1e-2f);  // 400 degrees
}

TEST_F(LookScene, ScopedSensitivityTurnsZoomTimesLess) {
  for (float zoom : {1.0f, 2.0f, 4.0f, 8.0f}) {
    body->setLocalRotation(Quat::identity());
    head->setLocalRotation(Quat::identity());
    look.InitTargets(*body, *head);
    look.Sensitivity = 4 / zoom;  // what the controller's SetLookSensitivityScale(1 / zoom) writes
    frame(2, 1);                  // dt 0.1: the view reaches the targets at once
    EXPECT_NEAR(yawOf(body->localRotation()), 8 / zoom, 1e-3f) << zoom;
    EXPECT_NEAR(pitchOf(head->localRotation()), -4 / zoom, 1e-3f) << zoom;
  }
}

TEST_F(LookScene, TheViewEasesTowardsTheTargets) {
  struct Case {
    float dt;
    float share;  // 18 x dt, at most 1
  };
  for (Case c : {Case{0.02f, 0.36f}, Case{0.05f, 0.9f}, Case{1.0f / 18, 1}, Case{0.1f, 1}}) {
    body->setLocalRotation(Quat::identity());
    look.InitTargets(*body, *head);
    frame(5, 0, c.dt);  // a target of 20 degrees
    EXPECT_NEAR(yawOf(body->localRotation()), 20 * c.share, 1e-2f) << c.dt;
    EXPECT_NEAR(yawOf(look.BodyTargetRotation), 20, 1e-3f);
  }
}

TEST_F(LookScene, KicksGoUpAndSidewaysWithinHalfTheKick) {
  const Quat bodyTarget = look.BodyTargetRotation;
  const Quat headTarget = look.HeadTargetRotation;
  look.Shoot(0);
  EXPECT_EQ(look.BodyTargetRotation, bodyTarget);
  EXPECT_EQ(look.HeadTargetRotation, headTarget);

  float lowest = 0, highest = 0;
  for (int i = 0; i < 200; ++i) {
    look.InitTargets(*body, *head);
    look.Shoot(6);
    EXPECT_NEAR(pitchOf(look.HeadTargetRotation), -6, 1e-3f);
    const float side = yawOf(look.BodyTargetRotation);
    EXPECT_LE(std::fabs(side), 3 + 1e-4f);
    lowest = std::fmin(lowest, side);
    highest = std::fmax(highest, side);
  }
  EXPECT_LT(lowest, -2);
  EXPECT_GT(highest, 2);
  // The kick reaches the view through the smoothing.
  frame(0, 0, 0.02f);
  EXPECT_NEAR(pitchOf(head->localRotation()), -6 * 0.36f, 1e-2f);
}

// A turn that is not a number (a scoped gun of zoom 0 sets an infinite sensitivity, a kick of
// NaN) changes nothing; the look goes on turning once the values are sane again.
TEST_F(LookScene, ANonFiniteTurnChangesNothing) {
  const float bad[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()};
  for (float value : bad) {
    body->setLocalRotation(Quat::identity());
    head->setLocalRotation(Quat::identity());
    look.InitTargets(*body, *head);
    look.Sensitivity = value;
    frame(2, 1);
    look.Shoot(value);
    look.RandomKick(value);
    EXPECT_EQ(look.BodyTargetRotation, Quat::identity()) << value;
    EXPECT_EQ(look.HeadTargetRotation, Quat::identity()) << value;
    look.Sensitivity = 4;
    frame(2, 1);
    EXPECT_NEAR(yawOf(body->localRotation()), 8, 1e-3f) << value;
    EXPECT_NEAR(pitchOf(head->localRotation()), -4, 1e-3f) << value;
  }
}

TEST_F(LookScene, CursorLockAndRandomKick) {
  Input& in = Input::of(world);
  look.SetCursorLock(false);
  EXPECT_FALSE(look.LockCursor);
  EXPECT_TRUE(in.cursorVisible());
  look.SetCursorLock(true);
  EXPECT_TRUE(in.cursorLocked());
  // The look itself leaves the cursor alone.
  in.lockCursor(false);
  frame(1, 1);
  EXPECT_FALSE(in.cursorLocked());

  body->setLocalRotation(Quat::identity());
  head->setLocalRotation(Quat::identity());
  for (int i = 0; i < 50; ++i) {
    look.InitTargets(*body, *head);
    look.RandomKick(5);
    EXPECT_LE(std::fabs(pitchOf(look.HeadTargetRotation)), 5 + 1e-4f);
    EXPECT_LE(std::fabs(yawOf(look.BodyTargetRotation)), 5 + 1e-4f);
  }
}

}  // namespace
}  // namespace game::test

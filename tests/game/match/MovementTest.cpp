// The movement controller in the arena on the real physics: goal speeds, walking impulses and
// the slope factor, jumps and the jump request's lifetime, crouching, sleeping, sticking to the
// ground, the view turn and what a disabled controller leaves behind.

#include <cmath>

#include "engine/media/audio/AudioSource.h"
#include "engine/media/audio/AudioSystem.h"
#include "game/match/StepSounds.h"
#include "tests/game/match/MovementScene.h"

namespace game::test {
namespace {

float horizontalSpeed(Vec3 v) { return length(Vec3{v.x, 0, v.z}); }

// --- goal speeds ---------------------------------------------------------------------------

struct GoalCase {
  const char* name;
  float x, y;
  bool shift, control;
  float goal;      // GoalSpeed after one fixed step
  float runSpeed;  // the run animator's playback speed
};

class GoalSpeedTest : public MovementScene, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(GoalSpeedTest, FollowsTheMoveAxesAndTheRunKeys) {
  const GoalCase& c = GetParam();
  body();
  ASSERT_TRUE(settle());
  if (c.shift) input().keyDown(KeyCode::LeftShift);
  if (c.control) input().keyDown(KeyCode::LeftControl);
  axis("Horizontal", c.x);
  axis("Vertical", c.y);
  frames(1);
  EXPECT_FLOAT_EQ(controller->Movement.GoalSpeed, c.goal);
  EXPECT_FLOAT_EQ(run->speed, c.runSpeed);
  EXPECT_FLOAT_EQ(model->getFloat("X"), c.x);
  EXPECT_FLOAT_EQ(model->getFloat("Y"), c.y);
  EXPECT_EQ(controller->MoveInput, (Vec2{c.x, c.y}));
  // Running is the Left Shift key alone, whatever the movement and the crouch.
  EXPECT_EQ(model->getBool("Running"), c.shift);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoalSpeedTest,
    ::testing::Values(GoalCase{"forward", 0, 1, false, false, 3.5f, 1}, GoalCase{"back", 0, -1, false, false, 2.5f, 1},
                      GoalCase{"side", 1, 0, false, false, 2.5f, 1},
                      GoalCase{"forwardHalf", 0, 0.5f, false, false, 3.5f, 1},
                      GoalCase{"forwardRun", 0, 1, true, false, 7, 2}, GoalCase{"backRun", 0, -1, true, false, 5, 2},
                      GoalCase{"sideRun", -1, 0, true, false, 5, 2},
                      GoalCase{"runAndCrouch", 0, 1, true, true, 3.5f, 1},
                      // No move input keeps the scene's goal speed and run animator speed.
                      GoalCase{"shiftOnly", 0, 0, true, false, 8, 1.5f},
                      GoalCase{"belowThreshold", 1e-6f, 0, false, false, 8, 1.5f}),
    [](const ::testing::TestParamInfo<GoalCase>& i) { return std::string(i.param.name); });

// --- slope factor --------------------------------------------------------------------------

TEST_F(MovementScene, SlopeFactorFollowsTheDefaultCurve) {
  body();
  struct Case {
    float degrees;
    float factor;
  };
  for (Case c : {Case{0, 1}, Case{30, 0.7407f}, Case{45, 0.5f}, Case{60, 0.2593f}, Case{90, 0}, Case{135, 0},
                 Case{180, 0}}) {
    controller->GroundNormal = angleAxis(c.degrees, Vec3::right()) * Vec3::up();
    EXPECT_NEAR(controller->SlopeFactor(), c.factor, 1e-3f) << c.degrees;
  }
  // A zero normal counts as flat ground.
  controller->GroundNormal = Vec3{};
  EXPECT_FLOAT_EQ(controller->SlopeFactor(), 1);
}

TEST_F(MovementScene, WalkImpulseOnAFortyFiveDegreeSlopeIsHalfThatOnFlatGround) {
  GameObject& slab = ramp(45, {100, 0, 0});
  GameObject& arenaRamp = *world.find("Ramp");
  struct Case {
    Vec3 start;
    float speed;  // goal speed 3.5 x slope factor / mass 10
  };
  for (Case c : {Case{kOpenGround, 0.35f}, Case{restingOn(slab), 0.175f},
                 Case{restingOn(arenaRamp, 0.2f), 0.35f * 0.87380f}}) {
    for (PlayerMovementController* old : world.findAll<PlayerMovementController>()) world.destroy(old->gameObject());
    frames(1);
    body({c.start, 10});
    ASSERT_TRUE(settle()) << c.start.x;
    axis("Vertical", 1);
    probe->records.clear();
    frames(1);
    ASSERT_EQ(probe->records.size(), 1u);
    const Vec3 v = probe->last().velocity;
    EXPECT_NEAR(length(v), c.speed, 1e-4f) << c.start.x;
    // Along the ground: no part of it goes into the surface.
    EXPECT_NEAR(dot(v, controller->GroundNormal), 0, 1e-4f);
    axis("Vertical", 0);
  }
}

// --- jumps ---------------------------------------------------------------------------------

struct JumpCase {
  const char* name;
  bool walkFirst;    // one grounded step with move input before the jump (mass 10 from then)
  Vec2 input;        // move axes at the jump
  Vec3 startSpeed;   // horizontal velocity given right before the jump's step
  float upSpeed;     // vertical velocity after the jump's step
  Vec3 change;       // horizontal change: the walk impulse along the body (below the goal
                     // speed) plus the jump's push along the head
};

class JumpTest : public MovementScene, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, SetsTheVerticalVelocityAndPushesAlongTheHeadsHeading) {
  const JumpCase& c = GetParam();
  // The head looks to the right of the body: the walk goes along the body, the jump along it.
  body({kOpenGround, 5, angleAxis(90, Vec3::up())});
  ASSERT_TRUE(settle());
  if (c.walkFirst) {
    axis("Horizontal", 1);
    frames(1);
    axis("Horizontal", 0);
    ASSERT_TRUE(settle());
  }
  input().keyDown(KeyCode::Space);
  frames(1);  // the key asks for a jump; the next fixed step takes it
  input().keyUp(KeyCode::Space);
  ASSERT_TRUE(controller->JumpRequested);
  axis("Horizontal", c.input.x);
  axis("Vertical", c.input.y);
  // Above the goal speed the walk adds nothing; the jump's push comes all the same.
  if (c.startSpeed != Vec3{}) rb().setVelocity(c.startSpeed);
  probe->records.clear();
  frames(1);
  ASSERT_EQ(probe->records.size(), 1u);
  const StepRecord& r = probe->last();
  EXPECT_TRUE(r.jumping);
  EXPECT_FALSE(controller->JumpRequested);
  EXPECT_FLOAT_EQ(r.drag, 0);
  EXPECT_NEAR(r.velocity.y, c.upSpeed, 1e-4f);
  const Vec3 expected = c.startSpeed + c.change;
  EXPECT_NEAR(r.velocity.x, expected.x, 1e-4f);
  EXPECT_NEAR(r.velocity.z, expected.z, 1e-4f);
}

// Walk impulse = goal speed / mass 10 along the body's axes (forward +Z, right +X); jump push =
// 1.25 x goal speed x slope factor / mass 10 along the head's (forward +X, right -Z).
INSTANTIATE_TEST_SUITE_P(
    Table, JumpTest,
    ::testing::Values(
        // From standstill with the scene's mass 5: 40 / 5 upwards, no push.
        JumpCase{"standstillSceneMass", false, {0, 0}, {}, 8, {}},
        // After a walking step the mass is 10: 4 units per second.
        JumpCase{"standstillAfterWalking", true, {0, 0}, {}, 4, {}},
        // Forwards: goal 3.5; the head faces +X.
        JumpCase{"forward", false, {0, 1}, {}, 4, {0.4375f, 0, 0.35f}},
        // Backwards: goal 2.5, the push goes against the head's heading.
        JumpCase{"back", false, {0, -1}, {}, 4, {-0.3125f, 0, -0.25f}},
        // Sideways: along the head's right, which is the body's back.
        JumpCase{"side", false, {1, 0}, {}, 4, {0.25f, 0, -0.3125f}},
        // Moving at 9 along the body's forward, far above the goal speed 3.5.
        JumpCase{"aboveGoalSpeed", false, {0, 1}, {0, 0, 9}, 4, {0.4375f, 0, 0}}),
    [](const ::testing::TestParamInfo<JumpCase>& i) { return std::string(i.param.name); });

TEST_F(MovementScene, AJumpSoundsAStepOfTheGroundUnlessTheStepSourceIsSounding) {
  body();
  auto& steps = controller->gameObject().addComponent<StepSounds>();
  steps.Source = controller->gameObject().addComponent<AudioSource>();
  steps.RayOrigin = controller->transform();
  steps.GroundMask = kGroundMask;
  controller->Steps = steps;
  HeadlessAudioBackend& audio = *world.system<AudioSystem>()->headless();
  struct Case {
    bool sounding;  // the step source still plays a clip at the jump
    bool step;      // a step of the concrete (ground type 0) is heard
  };
  for (Case c : {Case{false, true}, Case{true, false}, Case{false, true}}) {
    ASSERT_TRUE(settle());
    steps.Source->stop();
    if (c.sounding) {
      steps.Source->setClip(AudioClip::tone("Long", 100, 5));
      steps.Source->play();
    }
    audio.clear();
    tap(KeyCode::Space);
    frames(1);
    EXPECT_TRUE(controller->IsJumping) << c.sounding;
    int heard = 0;
    for (const AudioPlay& p : audio.log()) heard += p.clip.rfind("Step0-", 0) == 0;
    EXPECT_EQ(heard, c.step ? 1 : 0) << c.sounding;
    ASSERT_TRUE(stepUntilLanded());
  }
}

TEST_F(MovementScene, JumpFlagStaysThroughTheTakeOffAndClearsOnLanding) {
  body();
  ASSERT_TRUE(settle());
  tap(KeyCode::Space);
  probe->records.clear();
  ASSERT_TRUE(stepUntilLanded());
  const auto& rs = probe->records;
  ASSERT_GE(rs.size(), 3u);
  // Take-off step and the steps in which the ground check still hits: jumping, no sleep.
  std::size_t i = 0;
  EXPECT_TRUE(rs[0].jumping && rs[0].grounded);
  while (i < rs.size() && rs[i].grounded) {
    EXPECT_TRUE(rs[i].jumping) << i;
    EXPECT_FALSE(rs[i].sleeping) << i;
    ++i;
  }
  ASSERT_LT(i, rs.size());
  // In the air: still jumping, drag 0.
  while (i < rs.size() && !rs[i].grounded) {
    EXPECT_TRUE(rs[i].jumping) << i;
    EXPECT_FLOAT_EQ(rs[i].drag, 0) << i;
    ++i;
  }
  // The first grounded step after the air clears it.
  ASSERT_LT(i, rs.size());
  EXPECT_FALSE(rs[i].jumping);
  EXPECT_FLOAT_EQ(rs[i].drag, 5);
}

TEST_F(MovementScene, JumpRequestLivesUntilTheNextFixedStepOnly) {
  // Frames shorter than the fixed step: the request waits over frames without a fixed step.
  body();
  ASSERT_TRUE(settle());
  input().keyDown(KeyCode::Space);
  world.step(0.005f);
  input().keyUp(KeyCode::Space);
  ASSERT_TRUE(controller->JumpRequested);
  const std::uint64_t steps = world.time().fixedStepCount;
  int framesWaited = 0;
  while (world.time().fixedStepCount == steps) {
    EXPECT_TRUE(controller->JumpRequested);
    EXPECT_FALSE(controller->IsJumping);
    world.step(0.005f);
    ++framesWaited;
  }
  EXPECT_GE(framesWaited, 2);
  EXPECT_TRUE(controller->IsJumping);
  EXPECT_FALSE(controller->JumpRequested);

  // Pressed in the air: dropped by the next fixed step, and no jump follows the landing.
  ASSERT_TRUE(stepUntilLanded());
  ASSERT_TRUE(settle());
  controller->transform().setPosition(kOpenGround + Vec3{0, 2, 0});
  rb().wakeUp();
  frames(1);
  ASSERT_FALSE(controller->IsGrounded);
  tap(KeyCode::Space);
  EXPECT_TRUE(controller->JumpRequested);
  frames(1);
  EXPECT_FALSE(controller->JumpRequested);
  ASSERT_TRUE(stepUntilLanded());
  probe->records.clear();
  frames(10);
  for (const StepRecord& r : probe->records) {
    EXPECT_FALSE(r.jumping);
    EXPECT_LE(r.velocity.y, 0.5f);
  }
}

// --- crouch --------------------------------------------------------------------------------

TEST_F(MovementScene, CrouchOnPressAndStandUpWithAHopOnRelease) {
  body();
  ASSERT_TRUE(settle());
  input().keyDown(KeyCode::LeftControl);
  frames(1);
  EXPECT_TRUE(controller->IsCrouching);
  EXPECT_TRUE(crouch->getBool("Crouching"));
  EXPECT_TRUE(model->getBool("Crouching"));
  EXPECT_FALSE(controller->JumpRequested);
  // Crouching changes no collider.
  EXPECT_FLOAT_EQ(controller->Capsule->height(), 2);
  frames(5);
  EXPECT_TRUE(controller->IsCrouching);

  input().keyUp(KeyCode::LeftControl);
  frames(1);
  EXPECT_FALSE(controller->IsCrouching);
  EXPECT_FALSE(crouch->getBool("Crouching"));
  EXPECT_FALSE(model->getBool("Crouching"));
  EXPECT_TRUE(controller->JumpRequested);
  probe->records.clear();
  frames(1);
  EXPECT_TRUE(probe->last().jumping);
  EXPECT_NEAR(probe->last().velocity.y, 8, 1e-4f);  // 40 / the scene's mass 5
}

TEST_F(MovementScene, ForceStandUpSwitchesTheCrouchToggleOffAndHops) {
  body();
  GameObject& rigObject = world.createObject("Rig");
  rigObject.addComponent<InputRig>();
  auto& toggle = world.createObject("CrouchToggle", &rigObject.transform()).addComponent<TouchToggle>();
  toggle.key = KeyCode::LeftControl;
  controller->CrouchButton = toggle;
  ASSERT_TRUE(settle());

  // Standing: nothing happens.
  controller->ForceStandUp();
  EXPECT_FALSE(controller->JumpRequested);

  toggle.setToggleState(true, true);  // the player taps the on-screen toggle
  frames(1);
  ASSERT_TRUE(controller->IsCrouching);
  ASSERT_TRUE(input().getKey(KeyCode::LeftControl));

  controller->ForceStandUp();
  EXPECT_FALSE(controller->IsCrouching);
  EXPECT_FALSE(toggle.isOn());
  EXPECT_FALSE(crouch->getBool("Crouching"));
  EXPECT_FALSE(model->getBool("Crouching"));
  EXPECT_TRUE(controller->JumpRequested);
  frames(1);
  EXPECT_FALSE(input().getKey(KeyCode::LeftControl));  // the rig switch went off with it
  EXPECT_TRUE(controller->IsJumping);
  EXPECT_FALSE(controller->IsCrouching);
}

// --- walking, sleeping, the ground ---------------------------------------------------------

TEST_F(MovementScene, WalkingPushesUpToTheGoalSpeedAndSleepsWhenStill) {
  body();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(controller->IsWalking);
  axis("Vertical", 1);
  frames(1);
  EXPECT_TRUE(controller->IsWalking);
  EXPECT_TRUE(arms->getBool("Walking"));
  EXPECT_TRUE(model->getBool("Walking"));
  EXPECT_FLOAT_EQ(probe->last().mass, 10);
  EXPECT_FLOAT_EQ(probe->last().drag, 5);
  // Impulses of 0.35 a step against drag and friction: the body never passes the goal speed
  // by more than one impulse.
  probe->records.clear();
  frames(100);
  float fastest = 0;
  for (const StepRecord& r : probe->records) fastest = std::fmax(fastest, horizontalSpeed(r.velocity));
  EXPECT_GT(fastest, 2.0f);
  EXPECT_LT(fastest, 3.5f + 0.36f);
  EXPECT_TRUE(controller->IsWalking);
  // At or above the goal speed no impulse is applied.
  rb().setVelocity({0, 0, 6});
  probe->records.clear();
  frames(1);
  EXPECT_NEAR(probe->last().velocity.z, 6, 1e-4f);
  EXPECT_TRUE(controller->IsWalking);

  axis("Vertical", 0);
  frames(1);
  EXPECT_FALSE(controller->IsWalking);
  EXPECT_FALSE(arms->getBool("Walking"));
  EXPECT_FALSE(model->getBool("Walking"));
  // The drag slows it below 1; then it is put to sleep.
  ASSERT_TRUE(settle());
  EXPECT_EQ(rb().velocity(), Vec3{});
}

TEST_F(MovementScene, ACapsuleAboveTheBodysOriginChecksTheGroundFromItsCentre) {
  body({kOpenGround - Vec3{0, 1, 0}, 10, Quat::identity(), {0, 1, 0}});
  ASSERT_TRUE(settle());
  EXPECT_NEAR(angle(controller->GroundNormal, Vec3::up()), 0, 1e-3f);
  tap(KeyCode::Space);
  frames(1);
  EXPECT_TRUE(controller->IsJumping);
  EXPECT_TRUE(stepUntilLanded());
}

TEST_F(MovementScene, DisabledWhileWalkingKeepsTheWalkingFlag) {
  body();
  ASSERT_TRUE(settle());
  axis("Vertical", 1);
  frames(3);
  ASSERT_TRUE(controller->IsWalking);
  model->setBool("Walking", true);
  controller->setEnabled(false);
  EXPECT_FALSE(arms->getBool("Walking"));
  EXPECT_TRUE(model->getBool("Walking"));  // the body animator is not told
  EXPECT_TRUE(controller->IsWalking);
  controller->setEnabled(true);
  frames(2);
  EXPECT_FALSE(arms->getBool("Walking"));  // still walking as far as the controller knows
  axis("Vertical", 0);
  frames(1);
  EXPECT_FALSE(controller->IsWalking);
  axis("Vertical", 1);
  frames(1);
  EXPECT_TRUE(arms->getBool("Walking"));
}

TEST_F(MovementScene, WalkingOffAHighLedgeFallsWithoutDragOrAirControl) {
  // A block outside the arena, 5 units above more ground.
  floor(0, {4, 1, 4}, {100, 0, 0});
  floor(-5, {40, 1, 40}, {100, 0, 0}, "1");
  body({{100, 1, 0}});
  ASSERT_TRUE(settle());
  axis("Vertical", 1);
  int guard = 0;
  while (controller->IsGrounded && guard++ < 300) frames(1);
  ASSERT_FALSE(controller->IsGrounded);
  EXPECT_FALSE(controller->IsWalking);
  EXPECT_EQ(controller->GroundNormal, Vec3::up());
  // Clear of the ledge: drag 0, and the forward input adds nothing to the horizontal velocity.
  while (controller->transform().position().y > -1.5f && guard++ < 300) frames(1);
  probe->records.clear();
  frames(10);
  ASSERT_FALSE(controller->IsGrounded);
  for (std::size_t i = 0; i < probe->records.size(); ++i) {
    EXPECT_FLOAT_EQ(probe->records[i].drag, 0);
    if (i > 0) {
      EXPECT_NEAR(probe->records[i].velocity.z, probe->records[i - 1].velocity.z, 1e-3f) << i;
    }
  }
  EXPECT_LT(controller->transform().position().y, -2.0f);
}

struct KeepCase {
  const char* name;
  float gap;      // between the capsule's bottom and the floor
  bool jumping;
  bool kept;      // the vertical velocity is taken away
};

class KeepOnGroundTest : public MovementScene, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepOnGroundTest, PressesABodyThatJustLeftTheGroundToTheSurface) {
  const KeepCase& c = GetParam();
  body({kOpenGround + Vec3{0, c.gap, 0}, 10});
  frames(1);  // start the components
  rb().setUseGravity(false);
  // The last step was grounded: the body has just left the ground.
  controller->IsGrounded = true;
  controller->IsJumping = c.jumping;
  rb().setVelocity({2, 3, 0});
  probe->records.clear();
  frames(1);
  ASSERT_FALSE(probe->last().grounded);
  const Vec3 v = probe->last().velocity;
  EXPECT_FLOAT_EQ(v.x, 2);
  EXPECT_NEAR(v.y, c.kept ? 0.0f : 3.0f, 1e-4f);
}

// The ground check reaches 0.165 below the capsule, the keep-on-ground cast 0.265.
INSTANTIATE_TEST_SUITE_P(Table, KeepOnGroundTest,
                         ::testing::Values(KeepCase{"withinReach", 0.21f, false, true},
                                           KeepCase{"beyondReach", 0.4f, false, false},
                                           KeepCase{"jumping", 0.21f, true, false}),
                         [](const ::testing::TestParamInfo<KeepCase>& i) { return std::string(i.param.name); });

// --- turning, time scale, disabling --------------------------------------------------------

TEST_F(MovementScene, SlidingFollowsTheTurnOfTheView) {
  body();
  ASSERT_TRUE(settle());
  controller->Movement.GoalSpeed = 8;
  rb().setVelocity({0, 0, 3});
  axis("Mouse X", 10);  // 40 degrees a frame at sensitivity 4, eased
  frames(5);
  axis("Mouse X", 0);
  const Vec3 v = rb().velocity();
  const Vec3 f = controller->transform().forward();
  EXPECT_GT(controller->transform().eulerAngles().y, 20);
  EXPECT_NEAR(angle(Vec3{v.x, 0, v.z}, f), 0, 1.5f);
}

TEST_F(MovementScene, BodyAnimatorGetsTheHeadsPitchAsRot) {
  body();
  ASSERT_TRUE(settle());
  struct Case {
    float mouseY;
    float rot;  // sine of half the pitch at the 85-degree limit; positive looking down
  };
  for (Case c : {Case{-5, 0.6756f}, Case{5, -0.6756f}}) {
    axis("Mouse Y", c.mouseY);
    frames(60);
    EXPECT_NEAR(model->getFloat("Rot"), c.rot, 1e-3f) << c.mouseY;
    EXPECT_FLOAT_EQ(model->getFloat("Rot"), headOf().localRotation().x);
  }
}

TEST_F(MovementScene, TimeScaleOtherThanOneFreezesTheLookButNotTheBody) {
  body();
  ASSERT_TRUE(settle());
  for (float scale : {0.5f, 0.0f}) {
    world.time().timeScale = scale;
    const Quat bodyBefore = controller->transform().rotation();
    const Quat headBefore = headOf().localRotation();
    axis("Mouse X", 5);
    axis("Mouse Y", 5);
    axis("Vertical", scale > 0 ? 1.0f : 0.0f);
    controller->Look.Shoot(6);  // a kick while frozen stays in the targets
    frames(10);
    EXPECT_EQ(controller->transform().rotation(), bodyBefore) << scale;
    EXPECT_EQ(headOf().localRotation(), headBefore) << scale;
    if (scale > 0) {
      EXPECT_GT(horizontalSpeed(rb().velocity()), 0.3f);
    }
  }
  axis("Mouse X", 0);
  axis("Mouse Y", 0);
  axis("Vertical", 0);
  world.time().timeScale = 1;
  frames(30);
  // Both kicks (6 degrees each) arrive once the time scale is back at 1.
  EXPECT_NEAR(angle(headOf().localRotation(), Quat::identity()), 12, 0.05f);
}

TEST_F(MovementScene, DisablingLevelsTheHeadAndKeepsItsPitchOnTheBody) {
  body();
  ASSERT_TRUE(settle());
  controller->transform().setRotation(angleAxis(30, Vec3::up()));
  headOf().setLocalRotation(angleAxis(20, Vec3::right()));
  const Quat headWorld = headOf().rotation();
  const Quat own = controller->transform().rotation();
  controller->setEnabled(false);
  EXPECT_TRUE(approximatelyEqual(headOf().rotation(), Quat::identity(), 1e-3f));
  EXPECT_TRUE(approximatelyEqual(controller->transform().rotation(),
                                 normalized(Quat{headWorld.x, own.y, own.z, own.w}), 1e-3f));
}

TEST_F(MovementScene, SmallOperations) {
  body();
  GameObject& target = world.createObject("Target");
  controller->ToggleTarget = target;
  controller->ToggleObject();
  EXPECT_FALSE(target.activeSelf());
  controller->ToggleObject();
  EXPECT_TRUE(target.activeSelf());
  // A target hidden by its parent is switched on itself (and stays hidden by the parent).
  GameObject& parent = world.createObject("Parent");
  target.transform().setParent(&parent.transform());
  parent.setActive(false);
  controller->ToggleObject();
  EXPECT_TRUE(target.activeSelf());

  controller->SetLookSensitivityScale(0.25f);
  EXPECT_FLOAT_EQ(controller->Look.Sensitivity, 1);
  controller->SetLookSensitivityScale(1);
  EXPECT_FLOAT_EQ(controller->Look.Sensitivity, 4);

  frames(1);
  rb().setVelocity({1, 2, 3});
  EXPECT_EQ(controller->GetVelocity(), (Vec3{1, 2, 3}));
}

TEST_F(MovementScene, SwayEasesTowardsTheSidewaysInput) {
  body();
  ASSERT_TRUE(settle());
  struct Case {
    float x;
    float goal;
  };
  for (Case c : {Case{1, 0.5f}, Case{-1, -0.5f}, Case{0.5f, 0.125f}}) {
    controller->SwayLevel = 0;
    axis("Horizontal", c.x);
    frames(1);
    // t = 5 x 0.02 = 0.1 of the way.
    EXPECT_NEAR(controller->SwayLevel, c.goal * 0.1f, 1e-6f) << c.x;
    EXPECT_FLOAT_EQ(arms->getFloat("Sway"), controller->SwayLevel);
  }
}

}  // namespace
}  // namespace game::test

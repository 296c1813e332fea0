/*
 * Drives a physics body with impulses under a speed limit. The fixed step reads the axes, casts a
 * sphere downwards and takes a ground or an air branch; the normal it stores steers the walk, the
 * jump and the slope factor. The frame update turns the view and latches Space in JumpRequested
 * until a fixed step consumes it. The late update sways the arms by the last MoveInput and handles
 * crouching, whose end requests a jump through the same flag. The fixed step does nothing before
 * onStart has found Body and Capsule.
 */
#include "game/match/PlayerMovementController.h"

#include <cmath>

#include "engine/core/Methods.h"
#include "engine/core/World.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/match/StepSounds.h"

namespace game {

using engine::ForceMode;
using engine::KeyCode;
using engine::Quat;
using engine::Vec3;

PlayerMovementController::PlayerMovementController() {
  Look.Sensitivity = kLookSensitivity;
  Look.LockCursor = true;
}

const engine::MethodTable* PlayerMovementController::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("ForceStandUp", &PlayerMovementController::ForceStandUp);
    t.add("ToggleObject", &PlayerMovementController::ToggleObject);
    return t;
  }();
  return &table;
}

// Scales the constant, not the current value, so calls don't add up: 0.5 gives 2, and 1 gives 4
// again.
void PlayerMovementController::SetLookSensitivityScale(float scale) { Look.Sensitivity = scale * kLookSensitivity; }

engine::Vec3 PlayerMovementController::GetVelocity() const { return Body ? Body->velocity() : Vec3{}; }

void PlayerMovementController::ToggleObject() {
  if (!ToggleTarget) return;
  ToggleTarget->setActive(!ToggleTarget->activeInHierarchy());
}

void PlayerMovementController::onStart() {
  Body = getComponent<engine::Rigidbody>();
  Capsule = getComponent<engine::CapsuleCollider>();
  if (Head) Look.InitTargets(transform(), Head->transform());
}

// --- fixed step ------------------------------------------------------------------------------

void PlayerMovementController::ReadMoveInput() {
  const engine::Input& input = engine::Input::of(world());
  const float x = input.getAxis("Horizontal");
  const float y = input.getAxis("Vertical");
  if (BodyAnimator) {
    BodyAnimator->setFloat("X", x);
    BodyAnimator->setFloat("Y", y);
  }
  Movement.SetGoalSpeed(x, y);
  MoveInput = {x, y};
}

// For a height of 2 and an extra of 0.2 the cast runs 0.85; the sphere's radius adds 0.315, so it
// reaches 1.165 below the centre, 0.165 past the capsule's foot.
float PlayerMovementController::groundCheckLength(float extra) const {
  return Capsule->height() * 0.5f - 0.35f + extra;
}

// The casts' lengths count from the capsule's middle, which is the body's position when the
// capsule is centred on it; a capsule raised above the body's origin (feet at the origin) is
// cast from its own centre, as a sphere at the feet would start inside the ground.
Vec3 PlayerMovementController::castOrigin() const { return transform().transformPoint(Capsule->center()); }

Vec3 PlayerMovementController::moveDirection(Vec3 forward, Vec3 right) const {
  const Vec3 wanted = forward * MoveInput.y + right * MoveInput.x;
  // projectOnPlane leaves the vector as it is for a zero normal.
  return engine::normalized(engine::projectOnPlane(wanted, GroundNormal));
}

float PlayerMovementController::SlopeFactor() const {
  return Movement.SlopeCurve.evaluate(engine::angle(GroundNormal, Vec3::up()));
}

void PlayerMovementController::setWalking(bool walking) {
  IsWalking = walking;
  if (ArmsAnimator) ArmsAnimator->setBool("Walking", walking);
  if (BodyAnimator) BodyAnimator->setBool("Walking", walking);
}

// Clearing the vertical speed gives jumps the same lift: an impulse of 40 on a mass of 10 adds 4
// units per second. The drag is zeroed because the ground branch has just set it to 5.
void PlayerMovementController::jump() {
  Body->setDrag(0);
  Vec3 v = Body->velocity();
  v.y = 0;
  Body->setVelocity(v);
  Body->addForce({0, kJumpImpulse, 0}, ForceMode::Impulse);
  // The jump steers by the head's heading, the walk by the body's.
  const engine::Transform& head = Head ? Head->transform() : transform();
  const Vec3 push = moveDirection(head.forward(), head.right());
  Body->addForce(push * (Movement.GoalSpeed * kJumpPushFactor * SlopeFactor()), ForceMode::Impulse);
  IsJumping = true;
  if (Steps && !(Steps->Source && Steps->Source->isPlaying())) Steps->a();
}

void PlayerMovementController::onFixedUpdate() {
  if (!Body || !Capsule) return;
  ReadMoveInput();
  const bool wasGrounded = IsGrounded;
  const bool noInput = MoveInput.x == 0 && MoveInput.y == 0;
  engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());
  engine::RaycastHit hit;
  if (physics.sphereCast(castOrigin(), kGroundCheckRadius, Vec3::down(), hit, groundCheckLength(0.2f),
                         GroundMask, engine::QueryTriggers::Ignore)) {
    IsGrounded = true;
    GroundNormal = hit.normal;
    // Needs an airborne step first: just after take-off the cast may still hit, and wasGrounded
    // then keeps IsJumping set.
    if (!wasGrounded && IsJumping) IsJumping = false;  // landed
    if (noInput) {
      if (IsWalking) setWalking(false);
    } else {
      Body->setMass(kWalkMass);
      const Vec3 dir = moveDirection(transform().forward(), transform().right());
      const float goal = Movement.GoalSpeed;
      // With a goal of 8, a slope factor of 1 and the mass of 10, a step adds 0.8 units per second
      // while the speed is below 8.
      if (engine::sqrLength(Body->velocity()) < goal * goal) {
        Body->addForce(dir * (goal * SlopeFactor()), ForceMode::Impulse);
        if (!IsWalking) setWalking(true);
      }
    }
    Body->setDrag(kGroundDrag);
    // Comes after the ground drag, which would otherwise overwrite the zero that jump() sets, and
    // before the sleep test, which a fresh jump escapes through IsJumping.
    if (JumpRequested) jump();
    if (noInput && !IsJumping && engine::length(Body->velocity()) < 1) Body->sleep();
  } else {
    IsGrounded = false;
    GroundNormal = Vec3::up();
    if (IsWalking) setWalking(false);
    Body->setDrag(0);
    if (wasGrounded && !IsJumping) KeepOnGround();
  }
  // Cleared in the air too, so a press made there is dropped instead of firing on landing.
  JumpRequested = false;
}

// Catches a body that left the ground without jumping: a slightly longer cast looks on all layers,
// and the velocity loses its part along the normal. On a 45 degree descent, (4, 0, 0) becomes (2,
// -2, 0).
void PlayerMovementController::KeepOnGround() {
  if (!Body || !Capsule) return;
  engine::RaycastHit hit;
  if (!engine::PhysicsWorld::of(world()).sphereCast(castOrigin(), kGroundCheckRadius, Vec3::down(), hit,
                                                    groundCheckLength(0.3f), engine::kAllLayers,
                                                    engine::QueryTriggers::Ignore))
    return;
  if (std::fabs(engine::angle(hit.normal, Vec3::up())) < 85)
    Body->setVelocity(engine::projectOnPlane(Body->velocity(), hit.normal));
}

// --- each frame ------------------------------------------------------------------------------

void PlayerMovementController::TurnView() {
  if (world().time().timeScale != 1) return;
  if (!Head) return;
  const float yawBefore = transform().eulerAngles().y;
  Look.UpdateLook(transform(), Head->transform());
  // This is a quaternion component, not an angle: a pure pitch of 60 degrees gives 0.5.
  if (BodyAnimator) BodyAnimator->setFloat("Rot", Head->transform().localRotation().x);
  // On the ground the velocity turns with the body; in the air it keeps its direction. A yaw going
  // from 350 to 10 gives -340, the same rotation as 20.
  if (IsGrounded && Body) {
    const float turn = transform().eulerAngles().y - yawBefore;
    const Vec3 v = Body->velocity();
    // Without a turn the velocity stays as it is; setting it would wake a sleeping body.
    if (turn != 0 && v != Vec3{}) Body->setVelocity(engine::angleAxis(turn, Vec3::up()) * v);
  }
}

void PlayerMovementController::onUpdate() {
  TurnView();
  if (engine::Input::of(world()).getKeyDown(KeyCode::Space) && !JumpRequested) JumpRequested = true;
}

// --- after the frame's updates ---------------------------------------------------------------

void PlayerMovementController::setCrouching(bool crouching) {
  // The fixed step may have put the idle body to sleep.
  if (Body) Body->wakeUp();
  IsCrouching = crouching;
  if (CrouchAnimator) CrouchAnimator->setBool("Crouching", crouching);
  // Standing up hops.
  if (!crouching) JumpRequested = true;
  if (BodyAnimator) BodyAnimator->setBool("Crouching", crouching);
}

void PlayerMovementController::onLateUpdate() {
  const engine::Input& input = engine::Input::of(world());
  const float x = MoveInput.x;
  const float t = engine::clamp01(5 * world().time().deltaTime);
  // Eases towards half the signed square of x: 1 aims at 0.5, -0.5 at -0.125. At 0.02 seconds t is
  // 0.1; the clamp stops frames over 0.2 seconds from overshooting.
  SwayLevel = SwayLevel + (x * std::fabs(x) * 0.5f - SwayLevel) * t;
  if (ArmsAnimator) ArmsAnimator->setFloat("Sway", SwayLevel);
  if (BodyAnimator) BodyAnimator->setBool("Running", input.getKey(KeyCode::LeftShift));
  if (IsCrouching && input.getKeyUp(KeyCode::LeftControl)) setCrouching(false);
  if (!IsCrouching && input.getKeyDown(KeyCode::LeftControl)) setCrouching(true);
}

void PlayerMovementController::ForceStandUp() {
  if (!IsCrouching) return;
  if (CrouchButton) CrouchButton->setToggleState(false, true);
  setCrouching(false);
}

void PlayerMovementController::onDisable() {
  if (ArmsAnimator) ArmsAnimator->setBool("Walking", false);
  if (!Head) return;
  // Both rotations are copied before either transform is written.
  const Quat head = Head->transform().rotation();
  const Quat own = transform().rotation();
  transform().setRotation(Quat{head.x, own.y, own.z, own.w});
  // The head's world rotation is cleared to the identity (an all-zero rotation reads as it).
  Head->transform().setRotation(Quat::identity());
}

}  // namespace game

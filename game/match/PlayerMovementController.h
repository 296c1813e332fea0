#pragma once
// Moves the local player's body in the first-person view: walking impulses on the ground,
// jumps, crouching, running, the look through its MouseLook, and the animators' parameters.
// It runs only on the copy of the body that the local client owns.
//
// Fixed step: ground check, walking, jumping, sleeping, sticking to the ground. Each frame: view
// turning and the jump key. After the frame's updates: sway, the running flag and the crouch.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vec.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/input/TouchControls.h"
#include "engine/media/render/Camera.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/MouseLook.h"
#include "game/match/MovementSettings.h"

namespace game {

class StepSounds;

class PlayerMovementController : public engine::Component {
 public:
  // A second settings class that nothing uses yet.
  class AdvancedSettings {
   public:
    AdvancedSettings() {}
  };

  static constexpr float kLookSensitivity = 4;
  static constexpr float kGroundCheckRadius = 0.315f;
  static constexpr float kWalkMass = 10;
  static constexpr float kGroundDrag = 5;
  static constexpr float kJumpImpulse = 40;
  static constexpr float kJumpPushFactor = 1.25f;

  PlayerMovementController();

  engine::Ref<engine::GameObject> Head;          // head pivot: pitches with the look
  engine::Ref<engine::GameObject> ToggleTarget;  // flipped by ToggleObject
  MovementSettings Movement;
  MouseLook Look;
  engine::Ref<engine::Rigidbody> Body;           // found on the same object at start
  engine::Ref<engine::CapsuleCollider> Capsule;  // found on the same object at start
  engine::Ref<engine::TouchToggle> CrouchButton;
  engine::Vec3 GroundNormal = engine::Vec3::up();
  bool JumpRequested = false;
  bool IsJumping = false;
  bool IsGrounded = false;
  engine::Ref<engine::Animator> ArmsAnimator;  // bool "Walking", float "Sway"
  engine::Vec2 MoveInput{};
  float SwayLevel = 0;
  engine::Ref<StepSounds> Steps;
  std::uint32_t GroundMask = 0;
  engine::Ref<engine::Animator> BodyAnimator;  // floats "X", "Y", "Rot"; bools "Walking", "Running", "Crouching"
  bool IsWalking = false;
  bool IsCrouching = false;
  engine::Ref<engine::Camera> ViewCamera;
  engine::Ref<engine::Camera> WeaponCamera;
  engine::Ref<engine::Animator> CrouchAnimator;  // bool "Crouching"
  bool IsRunning = false;                        // set by the scene only

  void SetLookSensitivityScale(float scale);
  void ForceStandUp();
  engine::Vec3 GetVelocity() const;
  void ToggleObject();

  void onStart() override;
  void onFixedUpdate() override;
  void onUpdate() override;
  void onLateUpdate() override;
  void onDisable() override;
  const engine::MethodTable* methods() const override;

  // Internal operations, public for the tests that check them.
  void ReadMoveInput();
  float SlopeFactor() const;
  void KeepOnGround();
  void TurnView();

 private:
  float groundCheckLength(float extra) const;
  engine::Vec3 castOrigin() const;
  // The move axes along two horizontal axes, on the plane of the ground, normalised.
  engine::Vec3 moveDirection(engine::Vec3 forward, engine::Vec3 right) const;
  void setWalking(bool walking);
  void setCrouching(bool crouching);
  void jump();
};

}  // namespace game

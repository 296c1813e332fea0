#pragma once
// The arena on the real physics for the movement components, with a first-person body of the
// test's own (capsule, rigid body, head pivot, view camera, animators, scene values the test
// chooses) and its controller, and a probe that reads the body between the controller's fixed
// step and the physics step. Pieces of ground that the arena lacks go outside its walls.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Camera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Settings.h"
#include "game/match/PlayerMovementController.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"

namespace game::test {

using namespace engine;

constexpr float kFrame = 0.02f;  // one frame, one fixed step
constexpr int kBodyLayer = 8;
constexpr std::uint32_t kGroundMask = 1u << 0;

// Every parameter that the controller sends to its animators.
inline std::shared_ptr<const AnimatorController> movementAnimatorController() {
  auto c = std::make_shared<AnimatorController>();
  c->name = "movement";
  using T = AnimatorParameterType;
  c->parameters = {{"Walking", T::Bool},  {"Running", T::Bool}, {"Crouching", T::Bool}, {"Sway", T::Float},
                   {"X", T::Float},       {"Y", T::Float},      {"Rot", T::Float}};
  c->layers = {AnimatorLayer{"Base", 1, "Idle", {AnimatorState{"Idle", 1, true}}, {}}};
  return c;
}

// What the body looked like right after the controller's fixed step, before physics moved it.
struct StepRecord {
  Vec3 velocity;
  float mass;
  float drag;
  bool grounded;
  bool jumping;
  bool walking;
  bool sleeping;
};

class StepProbe : public Component {
 public:
  Ref<PlayerMovementController> controller;
  std::vector<StepRecord> records;

  void onStart() override { startRoutine(Watch()); }
  Routine Watch() {
    for (;;) {
      co_await wait::fixedStep();
      PlayerMovementController* c = controller.get();
      if (!c || !c->Body) continue;
      Rigidbody& b = *c->Body;
      records.push_back({b.velocity(), b.mass(), b.drag(), c->IsGrounded, c->IsJumping, c->IsWalking, b.isSleeping()});
    }
  }
  const StepRecord& last() const { return records.back(); }
};

// Open concrete of the arena (ground type 0), clear of the cover for a few metres ahead (+Z).
constexpr Vec3 kOpenGround{8, 1.0f, -2};
// The arena's metal ramp: 20 degrees, its slab 0.2 thick.
constexpr float kArenaRampDegrees = 20;

struct BodyOptions {
  Vec3 position = kOpenGround;
  float sceneMass = 5;
  Quat headRotation = Quat::identity();
  Vec3 capsuleCenter{};  // (0, 1, 0) puts the body's origin at its feet
};

class MovementScene : public ::testing::Test {
 protected:
  MovementScene() : world(WorldOptions{&gameCatalog(), Settings::inMemory(), 1234, "move"}), scope_(world) {
    attachServices(world);
    world.loadSceneNow(kArenaScene);
  }

  // A static box with its top face at `top`, tagged with a ground type.
  GameObject& floor(float top = 0, Vec3 size = {40, 1, 40}, Vec3 at = {}, std::string tag = "3") {
    GameObject& o = world.createObject("floor");
    o.setTag(std::move(tag));
    o.transform().setPosition({at.x, top - size.y / 2, at.z});
    o.addComponent<BoxCollider>(size);
    return o;
  }
  // A static slab tilted by `degrees` about X around `centre` (positive: rising towards -Z).
  GameObject& ramp(float degrees, Vec3 centre, std::string tag = "5") {
    GameObject& o = world.createObject("ramp");
    o.setTag(std::move(tag));
    o.transform().setPosition(centre);
    o.transform().setRotation(angleAxis(degrees, Vec3::right()));
    o.addComponent<BoxCollider>(Vec3{10, 1, 30});
    return o;
  }
  // Where a body's centre rests on the top face of a slab (a ramp() of thickness 1, or the
  // arena's ramp of 0.2).
  static Vec3 restingOn(const GameObject& slab, float thickness = 1) {
    const Quat r = slab.transform().rotation();
    const Vec3 n = r * Vec3::up();
    return slab.transform().position() + n * (thickness / 2 + 0.35f) + Vec3::up() * 0.65f + Vec3::up() * 0.01f;
  }

  PlayerMovementController& body(BodyOptions o = {}) {
    GameObject& b = world.createObject("Body");
    b.setLayer(kBodyLayer);
    b.transform().setPosition(o.position);
    b.addComponent<CapsuleCollider>(0.35f, 2.0f).setCenter(o.capsuleCenter);
    auto& rb = b.addComponent<Rigidbody>();
    rb.setMass(o.sceneMass);
    rb.setFreezeRotation(true);
    GameObject& head = world.createObject("Head", &b.transform());
    head.transform().setLocalPosition({0, 0.6f, 0});
    head.transform().setLocalRotation(o.headRotation);
    GameObject& view = world.createObject("View", &head.transform());
    auto& camera = view.addComponent<Camera>();
    auto anim = movementAnimatorController();
    arms = &world.createObject("Arms", &view.transform()).addComponent<Animator>(anim);
    model = &world.createObject("Model", &b.transform()).addComponent<Animator>(anim);
    crouch = &world.createObject("Crouch", &b.transform()).addComponent<Animator>(anim);
    run = &world.createObject("Run", &view.transform()).addComponent<Animator>(anim);
    run->speed = 1.5f;  // a scene value, to see when the controller sets it
    auto& c = b.addComponent<PlayerMovementController>();
    c.Head = head;
    c.GroundMask = kGroundMask;
    c.ArmsAnimator = arms;
    c.BodyAnimator = model;
    c.CrouchAnimator = crouch;
    c.Movement.RunAnimator = run;
    c.ViewCamera = camera;
    probe = &b.addComponent<StepProbe>();
    probe->controller = c;
    controller = &c;
    return c;
  }

  void frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) world.step(dt);
  }
  // Steps frames until the body stands still on the ground (at most 200).
  bool settle() {
    for (int i = 0; i < 200; ++i) {
      world.step(kFrame);
      if (controller->IsGrounded && controller->Body->isSleeping()) return true;
    }
    return false;
  }
  // Steps until the body touches ground again after being in the air (at most 300 frames).
  bool stepUntilLanded() {
    bool airborne = false;
    for (int i = 0; i < 300; ++i) {
      world.step(kFrame);
      if (!controller->IsGrounded)
        airborne = true;
      else if (airborne)
        return true;
    }
    return false;
  }
  Input& input() { return Input::of(world); }
  void axis(const std::string& name, float value) { input().script().setAxis(name, value, world.time().unscaledTime); }
  // Presses a key for one frame.
  void tap(KeyCode key) {
    input().keyDown(key);
    world.step(kFrame);
    input().keyUp(key);
  }
  Rigidbody& rb() { return *controller->Body; }
  Transform& headOf() { return controller->Head->transform(); }

  World world;
  PlayerMovementController* controller = nullptr;
  StepProbe* probe = nullptr;
  Animator* arms = nullptr;
  Animator* model = nullptr;
  Animator* crouch = nullptr;
  Animator* run = nullptr;

 private:
  WorldScope scope_;
};

}  // namespace game::test

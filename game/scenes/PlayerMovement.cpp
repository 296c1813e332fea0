#include "game/scenes/PlayerMovement.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/input/TouchControls.h"
#include "engine/media/render/Camera.h"
#include "engine/net/NetworkView.h"
#include "game/match/CameraBob.h"
#include "game/match/Footstep.h"
#include "game/match/NetworkPlayer.h"
#include "game/match/PlayerMovementController.h"
#include "game/match/StepSounds.h"
#include "game/scenes/Assets.h"

namespace game {

namespace {

using engine::AnimatorController;
using engine::AnimatorParameterType;
using engine::ConditionMode;

constexpr int kRocketLayer = 23;

bool isSet(ConditionMode m) { return m == ConditionMode::If || m == ConditionMode::Greater; }

// Lets the controller's bool `extra` drive the transitions that `existing` drives: a transition
// into a state on `existing` gets a twin on `extra`; one out of it on `existing` being clear
// also waits for `extra` to be clear.
void alsoDrivenBy(engine::AnimatorLayer& layer, const std::string& existing, const std::string& extra) {
  std::vector<engine::AnimatorTransition> twins;
  for (auto& t : layer.transitions) {
    bool twin = false;
    for (auto& c : t.conditions)
      if (c.parameter == existing) {
        if (isSet(c.mode))
          twin = true;
        else
          t.conditions.push_back({extra, ConditionMode::IfNot, 0});
        break;
      }
    if (!twin) continue;
    engine::AnimatorTransition copy = t;
    for (auto& c : copy.conditions)
      if (c.parameter == existing) c = {extra, ConditionMode::If, 0};
    twins.push_back(std::move(copy));
  }
  layer.transitions.insert(layer.transitions.end(), twins.begin(), twins.end());
}

void addSteps(engine::AnimatorLayer& layer, const std::string& state, float stepEvery) {
  for (auto& s : layer.states)
    if (s.name == state)
      for (float t = stepEvery * 0.5f; t < s.length; t += stepEvery) s.events.push_back({t, "a", std::nullopt});
}

// The body's animator with the controller's parameters: its run cycle follows "Walking" and
// steps ("a" by name, which reaches the body's Footstep) twice a cycle; crouching follows
// "Crouching". Every copy of the body runs it from the owner's synced parameters.
std::shared_ptr<const AnimatorController> bodyMovementController() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>(*assets::bodyController());
    c->parameters.insert(c->parameters.end(), {{"X", AnimatorParameterType::Float},
                                               {"Y", AnimatorParameterType::Float},
                                               {"Rot", AnimatorParameterType::Float},
                                               {"Walking", AnimatorParameterType::Bool},
                                               {"Running", AnimatorParameterType::Bool},
                                               {"Crouching", AnimatorParameterType::Bool}});
    engine::AnimatorLayer& base = c->layers.at(0);
    alsoDrivenBy(base, "Speed", "Walking");
    alsoDrivenBy(base, "Crouch", "Crouching");
    addSteps(base, "Run", 0.4f);
    return c;
  }();
  return controller;
}

// The first-person arms: the run cycle follows "Walking" and steps ("a" by name, which reaches
// the view's StepSounds) twice a cycle; "Sway" is there for the arms' sway.
std::shared_ptr<const AnimatorController> armsMovementController() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>(*assets::armsController());
    c->parameters.insert(c->parameters.end(),
                         {{"Walking", AnimatorParameterType::Bool}, {"Sway", AnimatorParameterType::Float}});
    engine::AnimatorLayer& base = c->layers.at(0);
    alsoDrivenBy(base, "Run", "Walking");
    addSteps(base, "Run", 0.3f);
    return c;
  }();
  return controller;
}

// The view's crouch: lowered while "Crouching".
std::shared_ptr<const AnimatorController> crouchController() {
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Crouch";
    c->parameters = {{"Crouching", AnimatorParameterType::Bool}};
    engine::AnimatorLayer base;
    base.name = "Base";
    base.states = {{"Stand", 1, true, 1, {}}, {"Crouch", 1, true, 1, {}}};
    base.transitions = {{"Stand", "Crouch", {{"Crouching", ConditionMode::If, 0}}, std::nullopt, false},
                        {"Crouch", "Stand", {{"Crouching", ConditionMode::IfNot, 0}}, std::nullopt, false}};
    c->layers = {base};
    return c;
  }();
  return controller;
}

}  // namespace

unsigned playerGroundMask() {
  return ~((1u << NetworkPlayer::kOwnLimbLayer) | (1u << kRocketLayer));
}

void addPlayerMovement(engine::World& w, engine::GameObject& root, NetworkPlayer& body) {
  engine::Transform& t = root.transform();
  engine::GameObject& model = t.find("Model")->gameObject();
  engine::GameObject& viewObject = t.find("ViewObject")->gameObject();
  engine::GameObject& cameraObject = t.find("ViewObject/Camera")->gameObject();
  auto* bodyAnimator = model.getComponent<engine::Animator>();
  auto* armsAnimator = cameraObject.getComponent<engine::Animator>();
  bodyAnimator->setController(bodyMovementController());
  armsAnimator->setController(armsMovementController());
  auto* camera = cameraObject.getComponent<engine::Camera>();

  // The weapon camera draws the held weapon over the view; the gun switches it off when scoped.
  engine::GameObject& weaponCameraObject = w.createObject("WeaponCamera", &cameraObject.transform());
  auto& weaponCamera = weaponCameraObject.addComponent<engine::Camera>();
  weaponCamera.depth = 1;
  weaponCamera.nearClip = 0.01f;

  // The body's steps on the other clients: a Footstep on the model's object, whose network view
  // carries the surface announcements (apart from the body's own view and its weapon "a").
  auto& footstep = model.addComponent<Footstep>();
  footstep.Source = model.addComponent<engine::AudioSource>();

  // The owner's steps: on the camera, which is active only on the owner's copy (so only there
  // does StepSounds start and switch the model's Footstep off); the arms' run cycle steps.
  auto& steps = cameraObject.addComponent<StepSounds>();
  steps.Source = cameraObject.addComponent<engine::AudioSource>();
  steps.View = model.getComponent<engine::net::NetworkView>();
  steps.GroundMask = playerGroundMask();
  steps.RayOrigin = cameraObject.transform();
  steps.OwnFootstep = footstep;

  auto& crouchAnimator = viewObject.addComponent<engine::Animator>(crouchController());

  // The on-screen crouch toggle of the touch controls.
  engine::GameObject& touch = t.find("OwnerOnly/TouchControls")->gameObject();
  auto& crouchButton = w.createObject("CrouchToggle", &touch.transform()).addComponent<engine::TouchToggle>();
  crouchButton.key = engine::KeyCode::LeftControl;

  auto& controller = root.addComponent<PlayerMovementController>();
  controller.Head = viewObject;
  controller.CrouchButton = crouchButton;
  controller.ArmsAnimator = armsAnimator;
  controller.Steps = steps;
  controller.GroundMask = playerGroundMask();
  controller.BodyAnimator = bodyAnimator;
  controller.ViewCamera = camera;
  controller.WeaponCamera = weaponCamera;
  controller.CrouchAnimator = crouchAnimator;
  controller.Movement.RunAnimator = armsAnimator;
  body.Controller = controller;

  auto& bob = cameraObject.addComponent<CameraBob>();
  bob.BobCamera = camera;
  bob.MovementController = controller;
  bob.StrideInterval = 1.6f;
  bob.RunStrideFactor = 1.3f;
  bob.StrideBob.HorizontalRange = 0.04f;
  bob.StrideBob.VerticalRange = 0.06f;
  bob.StrideBob.VerticalToHorizontalRatio = 2;
  bob.LandingDip.Duration = 0.15f;
  bob.LandingDip.Amount = 0.1f;
}

}  // namespace game

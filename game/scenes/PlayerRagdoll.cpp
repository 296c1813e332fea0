#include "game/scenes/PlayerRagdoll.h"

#include <string>

#include "engine/core/SceneEvent.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/AnimationEvent.h"
#include "game/match/CameraShake.h"
#include "game/match/ControlSetter.h"
#include "game/match/NetworkLimb.h"
#include "game/match/NetworkPlayer.h"
#include "game/match/Rocket.h"
#include "game/scenes/BloodEffects.h"
#include "game/scenes/PlayerWeapons.h"

namespace game {

namespace {

using engine::Vec3;

engine::Rigidbody& limbBody(engine::Transform& model, const char* name, float mass) {
  engine::GameObject& o = model.find(name)->gameObject();
  auto& rb = o.addComponent<engine::Rigidbody>();
  rb.setMass(mass);
  // The animation holds the limbs until a death lets them go.
  rb.setKinematic(true);
  return rb;
}

// A ball joint at the top (anchor y 0.5) or bottom (-0.5) of a limb, twisting about `axis`.
void cone(engine::Rigidbody& limb, engine::Rigidbody& parent, float anchorY, Vec3 axis, float swing1, float swing2,
          float twist) {
  auto& j = limb.gameObject().addComponent<engine::ConeTwistJoint>();
  j.setConnectedBody(&parent);
  j.setAnchor({0, anchorY, 0});
  j.setAxis(axis);
  j.setLimits(swing1, swing2, twist);
}

// A hinge about the body's left-right axis at the top of a limb (an elbow, a knee).
void hinge(engine::Rigidbody& limb, engine::Rigidbody& parent, float lo, float hi) {
  auto& j = limb.gameObject().addComponent<engine::HingeJoint>();
  j.setConnectedBody(&parent);
  j.setAnchor({0, 0.5f, 0});
  j.setAxis({1, 0, 0});
  j.setLimits(lo, hi);
}

void buildJoints(engine::Transform& model) {
  engine::Rigidbody& hips = limbBody(model, "Hips", 10);
  engine::Rigidbody& chest = limbBody(model, "Chest", 15);
  engine::Rigidbody& head = limbBody(model, "Head", 5);
  cone(chest, hips, -0.5f, {0, 1, 0}, 25, 25, 15);
  cone(head, chest, -0.5f, {0, 1, 0}, 35, 35, 30);
  for (const char* side : {"Left", "Right"}) {
    const std::string s = side;
    engine::Rigidbody& upperArm = limbBody(model, (s + "UpperArm").c_str(), 2.5f);
    engine::Rigidbody& lowerArm = limbBody(model, (s + "LowerArm").c_str(), 1.5f);
    engine::Rigidbody& upperLeg = limbBody(model, (s + "UpperLeg").c_str(), 7);
    engine::Rigidbody& lowerLeg = limbBody(model, (s + "LowerLeg").c_str(), 4);
    cone(upperArm, chest, 0.5f, {0, -1, 0}, 70, 70, 30);
    hinge(lowerArm, upperArm, 0, 130);
    cone(upperLeg, hips, 0.5f, {0, -1, 0}, 50, 30, 15);
    hinge(lowerLeg, upperLeg, -130, 0);
  }
}

// One small image per limb in the heads-up display, coloured by the limb's blood.
void buildBloodIndicators(engine::World& w, engine::Transform& hud, NetworkPlayer& body) {
  engine::GameObject& panel = w.createObject("BloodIndicators", &hud);
  auto& rect = panel.addComponent<engine::RectTransform>();
  rect.setAnchors({0.02f, 0.08f}, {0.1f, 0.3f});
  rect.setSizeDelta({0, 0});
  for (auto& r : body.BodyRenderers) {
    if (!r) continue;
    auto* limb = r->gameObject().getComponent<NetworkLimb>();
    if (!limb) continue;
    engine::GameObject& o = w.createObject(r->gameObject().name(), &panel.transform());
    // Placed as the limb stands on the body: x across, y up.
    const Vec3 at = r->transform().localPosition();
    auto& ir = o.addComponent<engine::RectTransform>();
    ir.setAnchors({0.5f + at.x * 1.2f, at.y / 1.8f}, {0.5f + at.x * 1.2f, at.y / 1.8f});
    ir.setSizeDelta({10, 10});
    auto& image = o.addComponent<engine::Image>();
    image.raycastTarget = false;
    image.color = limb->BloodGradient.evaluate(1);
    limb->BloodIndicator = image;
  }
}

// The camera's shake, raised by the arms' hard-landing reaction.
void buildShake(engine::GameObject& cameraObject) {
  auto& shake = cameraObject.addComponent<CameraShake>();
  shake.ShakeCamera = cameraObject.getComponent<engine::Camera>();
  auto& raise = cameraObject.addComponent<AnimationEvent>();
  raise.OnRaise.addCall(shake, "StartShake", {engine::Value(0.25f), engine::Value(0.04f)});
}

}  // namespace

void addPlayerRagdoll(engine::World& w, engine::GameObject& root, NetworkPlayer& body) {
  engine::Transform& t = root.transform();
  buildJoints(*t.find("Model"));

  // Drips mark the ground, not bodies or rockets.
  body.BloodMask = ~((1u << NetworkPlayer::kLimbLayer) | (1u << NetworkPlayer::kOwnLimbLayer) | (1u << Rocket::kLaunchedLayer) |
                     (1u << kBodyLayer));
  body.BloodDecalTemplate = buildBloodDecalTemplate(w, &t);

  if (engine::Transform* hud = t.find("OwnerOnly/Hud")) buildBloodIndicators(w, *hud, body);
  if (engine::Transform* camera = t.find("ViewObject/Camera")) buildShake(camera->gameObject());
  // Scoped, the sniper's controls; dead, the plain ones.
  if (body.ScopeOverlay) body.ScopeOverlay->addComponent<ControlSetter>().SetIndex = 2;
  if (body.DeathObject) body.DeathObject->addComponent<ControlSetter>().SetIndex = 0;
}

}  // namespace game

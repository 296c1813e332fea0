/*
 * Builds the object tree that stands for a networked player: a physical root, an animated model
 * made of limbs, the owner's first-person view and screen displays, a name tag and a death
 * viewpoint. As each piece is made, a reference to it goes into the root's NetworkPlayer, which
 * the later steps read. Movement, ragdoll and weapons are then added by three calls that look up
 * objects by name path, such as "ViewObject/Camera", so the tree must be complete and its names
 * unchanged before they run.
 */
#include "game/scenes/PlayerTemplate.h"

#include "engine/core/World.h"
#include "engine/math/Gradient.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/render/Texture.h"
#include "engine/media/render/WorldText.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/Slider.h"
#include "engine/net/AnimatorSync.h"
#include "engine/net/NetworkView.h"
#include "engine/net/TransformSync.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/match/NameCanvas.h"
#include "game/match/NetworkLimb.h"
#include "game/match/NetworkPlayer.h"
#include "game/scenes/Assets.h"
#include "game/scenes/PlayerMovement.h"
#include "game/scenes/PlayerRagdoll.h"
#include "game/scenes/PlayerWeapons.h"

namespace game {

namespace {

using engine::PrimitiveType;
using engine::Vec3;

// Put on each limb by limb() below.
constexpr const char* kDamageTag = "DamageSystem";

// The scope's view over the whole screen: black, with a clear round lens in the middle.
constexpr int kScopeTextureSize = 64;
// The texture is made on the first call and then shared, so further templates cost no new pixels.
std::shared_ptr<engine::Texture> scopeTexture() {
  static const std::shared_ptr<engine::Texture> texture = [] {
    constexpr int kSize = kScopeTextureSize;
    std::vector<engine::Color> pixels;
    pixels.reserve(kSize * kSize);
    const float half = kSize / 2.0f;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Distance from the middle, taken at the pixel's centre and scaled so that the edges lie
        // at -1 and 1: x = 0 gives (0.5 - 32) / 32 = -0.984, and x = 63 gives 0.984.
        const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
        // The squares are compared, which saves a root; a radius of 0.8 is 25.6 of the 32 pixels
        // from middle to edge.
        const bool lens = dx * dx + dy * dy < 0.8f * 0.8f;
        pixels.push_back(lens ? engine::Color{0, 0, 0, 0} : engine::Color{0, 0, 0, 1});
      }
    return std::make_shared<engine::Texture>(kSize, kSize, std::move(pixels));
  }();
  return texture;
}

// A body part: its renderer, its own network view, its hit zone and its limb. The others'
// copies keep their parts on the limbs' layer, apart from the ground that blood drips mark.
engine::GameObject& limb(engine::World& w, NetworkPlayer& body, const char* name, engine::Transform& parent,
                         Vec3 at, Vec3 size, bool round) {
  engine::GameObject& o = assets::part(w, round ? PrimitiveType::Sphere : PrimitiveType::Cube, name, &parent, at,
                                       size, assets::material(std::string(name) + "-Body", {0.8f, 0.7f, 0.6f, 1}));
  o.setTag(kDamageTag);
  // Shots leave out the layer of the owner's own limbs but not this one, so these parts can be
  // struck.
  o.setLayer(NetworkPlayer::kLimbLayer);
  auto& view = o.addComponent<engine::net::NetworkView>();
  // The two collider types share only a base class, so one branch is cast to it to give the
  // conditional expression a type.
  engine::Collider* hit = round ? static_cast<engine::Collider*>(&o.addComponent<engine::SphereCollider>())
                                : &o.addComponent<engine::BoxCollider>();
  auto& part = o.addComponent<NetworkLimb>();
  part.Player = body;
  part.View = view;
  // Runs from dark red at 0 through bright red at 0.5 to near white at 1. The blood indicators
  // start from the colour at 1, so 1 stands for an unhurt limb.
  part.BloodGradient = engine::Gradient({{{0.25f, 0.02f, 0.02f, 1}, 0}, {{0.85f, 0.1f, 0.1f, 1}, 0.5f},
                                         {{0.95f, 0.95f, 0.95f, 1}, 1}});
  // Both lists grow together, so one index means the same limb in each. The blood indicators are
  // also made by walking BodyRenderers.
  body.BodyRenderers.emplace_back(o.getComponent<engine::Renderer>());
  body.LimbColliders.emplace_back(hit);
  return o;
}

}  // namespace

engine::GameObject& buildPlayerTemplate(engine::World& w) {
  engine::GameObject& root = w.createObject(kPlayerTemplateName);
  // The view comes first so that it is set up before the body's own set-up uses it.
  auto& view = root.addComponent<engine::net::NetworkView>();
  auto& body = root.addComponent<NetworkPlayer>();
  root.addComponent<engine::net::TransformSync>();
  // Radius 0.4 and height 1.8: with its centre raised by 0.9 the capsule spans y 0 to 1.8, which
  // puts the root's origin at the feet. The heights given below are measured from there.
  auto& capsule = root.addComponent<engine::CapsuleCollider>(0.4f, 1.8f);
  capsule.setCenter({0, 0.9f, 0});
  auto& rb = root.addComponent<engine::Rigidbody>();
  rb.setMass(70);
  // Without this, contacts would tip the capsule over, and the whole body with it.
  rb.setFreezeRotation(true);
  // Keeps a fast fall from passing through thin ground between two physics steps.
  rb.setCollisionDetection(engine::CollisionDetection::Continuous);
  auto& audio = root.addComponent<engine::AudioSource>();
  body.View = view;
  body.MainCollider = capsule;
  body.RootBody = rb;
  body.BodyAudio = audio;
  body.HitClip = assets::clip("Hit", 220, 0.15f);
  body.FallClip = assets::clip("Fall", 90, 0.3f);

  engine::Transform& t = root.transform();

  // 0: the third-person model, animated on every copy as the owner's animates.
  engine::GameObject& model = w.createObject("Model", &t);
  // The model has a view of its own, apart from the root's; the step sounds use it later.
  model.addComponent<engine::net::NetworkView>();
  // A starting controller: addPlayerMovement replaces it with a copy that also takes the movement
  // parameters.
  body.BodyAnimator = model.addComponent<engine::Animator>(assets::bodyController());
  model.addComponent<engine::net::AnimatorSync>().sendRate = 10;
  engine::Transform& m = model.transform();
  // The limbs, which the ragdoll joins; the hips come first, where a fall's bleeding shows.
  const struct {
    // buildJoints finds the limbs by these names and uses the result unchecked, so a renamed limb
    // must be renamed there too.
    const char* name;
    // The centre and full size of the part. Stacked parts nearly touch: the lower leg reaches up
    // to 0.225 + 0.22 = 0.445 and the upper leg starts at 0.65 - 0.2 = 0.45, which leaves the knee
    // joint at the seam.
    Vec3 at, size;
    bool round;
  } limbs[] = {
      {"Hips", {0, 0.95f, 0}, {0.36f, 0.2f, 0.22f}, false},
      {"Chest", {0, 1.27f, 0}, {0.42f, 0.44f, 0.24f}, false},
      {"Head", {0, 1.65f, 0}, {0.28f, 0.28f, 0.28f}, true},
      {"LeftUpperArm", {-0.29f, 1.33f, 0}, {0.12f, 0.3f, 0.12f}, false},
      {"LeftLowerArm", {-0.29f, 1.03f, 0}, {0.1f, 0.3f, 0.1f}, false},
      {"RightUpperArm", {0.29f, 1.33f, 0}, {0.12f, 0.3f, 0.12f}, false},
      {"RightLowerArm", {0.29f, 1.03f, 0}, {0.1f, 0.3f, 0.1f}, false},
      {"LeftUpperLeg", {-0.1f, 0.65f, 0}, {0.16f, 0.4f, 0.16f}, false},
      {"LeftLowerLeg", {-0.1f, 0.225f, 0}, {0.14f, 0.44f, 0.14f}, false},
      {"RightUpperLeg", {0.1f, 0.65f, 0}, {0.16f, 0.4f, 0.16f}, false},
      {"RightLowerLeg", {0.1f, 0.225f, 0}, {0.14f, 0.44f, 0.14f}, false},
  };
  for (const auto& l : limbs) limb(w, body, l.name, m, l.at, l.size, l.round);
  engine::GameObject& hand = w.createObject("WeaponHold", &m);
  hand.transform().setLocalPosition({0.35f, 1.0f, 0.3f});
  const struct {
    const char* name;
    // The order is a contract: modelIndex in the weapon table of PlayerWeapons.cpp counts along
    // this list.
    Vec3 size;
  } weapons[] = {{"Rifle", {0.08f, 0.12f, 0.8f}},  {"Pistol", {0.05f, 0.12f, 0.25f}},
                 {"Knife", {0.03f, 0.04f, 0.3f}},  {"Sniper", {0.08f, 0.12f, 1.1f}},
                 {"Launcher", {0.16f, 0.16f, 1.0f}}};
  for (const auto& weapon : weapons) {
    engine::GameObject& o = assets::part(w, PrimitiveType::Cube, weapon.name, &hand.transform(), {}, weapon.size,
                                         assets::material(std::string(weapon.name) + "-Model", {0.2f, 0.2f, 0.2f, 1}));
    // The list is empty only on the first pass, so the Rifle alone starts visible. The test has to
    // come before the model is added to the list.
    o.setActive(body.WeaponModels.empty());
    body.WeaponModels.emplace_back(o);
  }

  // 1: the first-person view, shown on the owner's copy only.
  engine::GameObject& viewObject = w.createObject("ViewObject", &t);
  viewObject.transform().setLocalPosition({0, 1.6f, 0});
  // While this is off, the camera and all that is later hung below it stay inactive too.
  viewObject.setActive(false);
  body.ViewObject = viewObject;
  engine::GameObject& cameraObject = w.createObject("Camera", &viewObject.transform());
  cameraObject.setTag(engine::Camera::kMainCameraTag);
  cameraObject.addComponent<engine::Camera>().setFieldOfView(87);
  cameraObject.addComponent<engine::Animator>(assets::armsController());
  engine::GameObject& arms = assets::part(w, PrimitiveType::Cube, "Arms", &cameraObject.transform(),
                                          {0.2f, -0.25f, 0.4f}, {0.1f, 0.1f, 0.5f},
                                          assets::material("Arms-Body", {0.8f, 0.7f, 0.6f, 1}));
  body.OwnSkinRenderers.emplace_back(arms.getComponent<engine::Renderer>());

  // 2: what only the owner sees: the control sets, the gun display, the scope, death view.
  engine::GameObject& ownerOnly = w.createObject("OwnerOnly", &t);
  ownerOnly.setActive(false);
  body.OwnerOnlyObject = ownerOnly;
  for (const char* name : {"TouchControls", "GamepadControls", "SniperControls"}) {
    engine::GameObject& set = w.createObject(name, &ownerOnly.transform());
    // Only the first set starts on. Their order matters, because addPlayerRagdoll picks sets by
    // index: 2, the sniper's, for the scope and 0, touch, for death.
    set.setActive(body.ControlSets.empty());
    body.ControlSets.emplace_back(set);
  }
  engine::GameObject& hud = w.createObject("Hud", &ownerOnly.transform());
  hud.addComponent<engine::Canvas>();
  hud.addComponent<engine::RectTransform>();
  engine::GameObject& health = w.createObject("HealthBar", &hud.transform());
  auto& healthRect = health.addComponent<engine::RectTransform>();
  // Anchors are fractions of the parent, and a zero size delta adds nothing to them: the bar takes
  // 30 percent of the width and 4 percent of the height.
  healthRect.setAnchors({0.05f, 0.02f}, {0.35f, 0.06f});
  healthRect.setSizeDelta({0, 0});
  auto& slider = health.addComponent<engine::Slider>();
  slider.interactable = false;
  // The maximum goes first, so that 100 is already within range when the value is set.
  slider.setMaxValue(100);
  slider.setValue(100);
  body.HealthBar = slider;
  // Left bare here; addPlayerWeapons reaches it through body.GunHud and adds the canvas, the
  // crosshair and the ammunition text.
  engine::GameObject& gunHud = w.createObject("GunHud", &ownerOnly.transform());
  body.GunHud = gunHud;
  engine::GameObject& scope = w.createObject("ScopeOverlay", &ownerOnly.transform());
  scope.addComponent<engine::Canvas>();
  scope.addComponent<engine::RectTransform>();
  engine::GameObject& lens = w.createObject("Lens", &scope.transform());
  auto& lensRect = lens.addComponent<engine::RectTransform>();
  lensRect.setAnchors({0, 0}, {1, 1});
  lensRect.setSizeDelta({0, 0});
  auto& lensImage = lens.addComponent<engine::Image>();
  lensImage.raycastTarget = false;  // presses go to the controls below
  lensImage.setSprite(std::make_shared<engine::Sprite>(scopeTexture()));
  scope.setActive(false);
  body.ScopeOverlay = scope;
  engine::GameObject& death = w.createObject("DeathObject", &ownerOnly.transform());
  death.setActive(false);
  body.DeathObject = death;

  // 3: the name tag over the body.
  engine::GameObject& tag = w.createObject("NameTag", &t);
  // 0.3 above the top of the capsule, clear of the head.
  tag.transform().setLocalPosition({0, 2.1f, 0});
  auto& nameCanvas = tag.addComponent<NameCanvas>();
  auto& label = tag.addComponent<engine::WorldText>();
  label.anchor = engine::TextAnchor::MiddleCenter;
  label.characterSize = 0.05f;
  nameCanvas.Label = label;
  body.NameTag = nameCanvas;

  // 4: where the view goes while the body lies dead.
  engine::GameObject& deathView = w.createObject("DeathView", &t);
  // Three up and three behind, since forward is +z.
  deathView.transform().setLocalPosition({0, 3, -3});
  body.DeathViewParent = deathView.transform();

  // 5: the spawn-protection flag, by its name.
  w.createObject("SniperEvents", &t);

  // Movement must come before the weapons: it sets body.Controller, which each gun copies as it is
  // built. The ragdoll needs the limbs, the scope overlay and the death object made above.
  addPlayerMovement(w, root, body);
  addPlayerRagdoll(w, root, body);
  addPlayerWeapons(w, root, body);

  return root;
}

}  // namespace game

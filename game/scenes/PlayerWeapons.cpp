/*
 * Arms the player template with the weapons listed in one table. What the guns share is built
 * first: the shot sound, the gun display, the icon bar, the hands' animator and the hit effects. A
 * loop then turns each table row into a weapon object with its model, muzzle, animator, gun, icon
 * and hand pose, wires it to the shared parts and hands it to the switcher. The row number links a
 * gun to its shot clip, so the table and the pitch list must keep the same order. It needs the
 * tree from buildPlayerTemplate and the controller from addPlayerMovement.
 */
#include "game/scenes/PlayerWeapons.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/particles/ParticleSystem.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/render/Sprite.h"
#include "engine/media/render/Texture.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/Layout.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/ScrollView.h"
#include "engine/net/NetworkView.h"
#include "engine/physics/BoxCollider.h"
#include "game/match/Gsw.h"
#include "game/match/Gun.h"
#include "game/match/HandAnimator.h"
#include "game/match/NetworkPlayer.h"
#include "game/match/Rocket.h"
#include "game/match/SelectWeaponButton.h"
#include "game/match/SoundSync.h"
#include "game/match/WeaponController.h"
#include "game/match/WeaponIcon.h"
#include "game/match/WeaponSwitching.h"
#include "game/scenes/Assets.h"
#include "game/scenes/RocketBlast.h"

namespace game {

namespace {

using engine::AnimatorController;
using engine::AnimatorParameterType;
using engine::ConditionMode;
using engine::PrimitiveType;
using engine::Vec2;
using engine::Vec3;

// One weapon of the arsenal as the template gives it.
struct Arm {
  const char* name;
  const char* display;
  int modelIndex;  // the body's weapon models: Rifle, Pistol, Knife, Sniper, Launcher
  // Handed to the weapon's HandAnimator, which also gets the view's hands; the Rifle and the
  // Sniper share mode 2.
  int holdMode;
  float damage, fireRate, minSpread;
  // For the launcher this is also the ammunition it starts with.
  int magazine;
  float reloadTime;
  // No row sets more than one of melee, launcher and scoped. Each adds its own block in the build
  // loop; the Rifle and the Pistol set none and get just the common parts.
  bool melee, launcher, scoped, reloadByTrigger;
  engine::Color color;
  // The size of the first-person model; its z also decides where the muzzle sits.
  Vec3 size;
};

// Row order sets the order of the guns and of their shot clips, and the first row is the weapon
// that starts active. It is not the order of the body's models: the Sniper is row 2 with model 3,
// the Knife row 3 with model 2. A new row also needs an entry in shotPitch and, for a new shape, a
// model in PlayerTemplate.cpp.
constexpr Arm kArsenal[] = {
    {"Rifle", "Automatic rifle", 0, 2, 10, 10, 3, 30, 2, false, false, false, false, {0.3f, 0.3f, 0.3f, 1}, {0.06f, 0.08f, 0.6f}},
    {"Pistol", "Pistol", 1, 1, 15, 4, 2, 12, 1.2f, false, false, false, true, {0.2f, 0.2f, 0.25f, 1}, {0.04f, 0.08f, 0.2f}},
    {"Sniper", "Scoped rifle", 3, 2, 60, 1, 5, 5, 2.5f, false, false, true, false, {0.25f, 0.3f, 0.2f, 1}, {0.06f, 0.08f, 0.9f}},
    {"Knife", "Knife", 2, 3, 35, 2, 0, 1, 0.2f, true, false, false, false, {0.7f, 0.7f, 0.75f, 1}, {0.02f, 0.03f, 0.25f}},
    {"Launcher", "Rocket launcher", 4, 4, 50, 1, 0, 1, 2, false, true, false, false, {0.3f, 0.35f, 0.25f, 1}, {0.12f, 0.12f, 0.8f}},
};

constexpr float kMeleeDelay = 0.3f;

// The weapon's animator: "Idle", "Shoot" (trigger "Shoot"), "Reload" (trigger "R" or bool
// "Reloading"), and a second layer for the aiming pose (bool "Aiming"), whose weight aiming lowers.
std::shared_ptr<const AnimatorController> weaponController(bool launcher) {
  // Made afresh on each call, as the launcher's differs from the others'.
  auto c = std::make_shared<AnimatorController>();
  c->name = launcher ? "Launcher" : "Weapon";
  c->parameters = {{"Aiming", AnimatorParameterType::Bool},
                   {"Reloading", AnimatorParameterType::Bool},
                   {"Shoot", AnimatorParameterType::Trigger},
                   {"R", AnimatorParameterType::Trigger}};
  engine::AnimatorLayer base;
  base.name = "Base";
  // Lasts 0.15 and does not loop.
  engine::AnimatorState shoot{"Shoot", 0.15f, false, 1, {}};
  // The launcher's shot lets its rocket go.
  if (launcher) shoot.events.push_back({0.0f, "Fire", std::nullopt});
  base.states = {{"Idle", 1, true, 1, {}}, shoot, {"Reload", 0.5f, false, 1, {}}};
  // An empty source name stands for any state, so a shot or an "R" reload can cut in on whatever
  // is playing. The 1.0 is an exit time, meaning the state has played through: Shoot then returns
  // to Idle without a condition, while Reload also waits for "Reloading" to be clear. A reload
  // started by "R" with that bool clear therefore ends after one pass of 0.5; one held by the bool
  // stays as long as the bool is set.
  base.transitions = {
      {"", "Shoot", {{"Shoot", ConditionMode::If, 0}}, std::nullopt, true},
      {"", "Reload", {{"R", ConditionMode::If, 0}}, std::nullopt, true},
      {"Idle", "Reload", {{"Reloading", ConditionMode::If, 0}}, std::nullopt, false},
      {"Reload", "Idle", {{"Reloading", ConditionMode::IfNot, 0}}, 1.0f, false},
      {"Shoot", "Idle", {}, 1.0f, false},
  };
  // A layer of its own, so that the aiming pose can change during a shot or a reload without
  // disturbing either.
  engine::AnimatorLayer pose;
  pose.name = "Pose";
  pose.states = {{"Hip", 1, true, 1, {}}, {"Aim", 1, true, 1, {}}};
  pose.transitions = {{"Hip", "Aim", {{"Aiming", ConditionMode::If, 0}}, std::nullopt, false},
                      {"Aim", "Hip", {{"Aiming", ConditionMode::IfNot, 0}}, std::nullopt, false}};
  c->layers = {base, pose};
  return c;
}

// The view's hands: the switch animation and the hold mode of the weapon that is on.
std::shared_ptr<const AnimatorController> handsController() {
  // Unlike the weapons' controllers this one has no variants, so it is built once and shared.
  static const auto controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Hands";
    c->parameters = {{"ItemSwitch", AnimatorParameterType::Trigger}, {"HoldMode", AnimatorParameterType::Int}};
    engine::AnimatorLayer base;
    base.name = "Base";
    base.states = {{"Hold", 1, true, 1, {}}, {"Switch", 0.25f, false, 1, {}}};
    // The switch can start from any state, so a second change of weapon during the first is not
    // held up; after its 0.25 it falls back to Hold.
    base.transitions = {{"", "Switch", {{"ItemSwitch", ConditionMode::If, 0}}, std::nullopt, true},
                        {"Switch", "Hold", {}, 1.0f, false}};
    c->layers = {base};
    return c;
  }();
  return controller;
}

// An icon for the bar: the weapon's colour with a lighter band, made in code.
std::shared_ptr<engine::Sprite> icon(engine::Color color) {
  constexpr int w = 32, h = 16;
  // The whole icon starts in the weapon's colour; the loop below repaints just the band.
  std::vector<engine::Color> pixels(static_cast<std::size_t>(w * h), color);
  // The band covers x 4 to 27 and y 6 to 9, centred in the 32 by 16 icon. Pixels lie row by row,
  // so its first one, x 4 and y 6, is at 6 * 32 + 4 = 196.
  for (int x = 4; x < w - 4; ++x)
    for (int y = 6; y < 10; ++y)
      pixels[static_cast<std::size_t>(y * w + x)] = {color.r + 0.3f, color.g + 0.3f, color.b + 0.3f, 1};
  return std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(w, h, std::move(pixels)));
}

// A short burst of particles that plays once when its object comes.
engine::ParticleSystem& burst(engine::GameObject& o, engine::Color color, int count, float speed) {
  auto& p = o.addComponent<engine::ParticleSystem>();
  p.loop = false;
  p.duration = 0.5f;
  p.rateOverTime = 0;
  // With a rate of zero, this single burst at time 0 is all that comes out. The particles live
  // 0.4, so they are gone before the duration of 0.5 is over.
  p.bursts = {{0, count}};
  p.startColor = color;
  p.startSpeed = speed;
  p.startLifetime = 0.4f;
  p.startSize = 0.05f;
  return p;
}

// Adds and places a rectangle. Where the two anchors are equal, sizeDelta is the size itself, as
// with the 24 by 24 crosshair; where they lie apart, it is added to the span between them, so zero
// fills that span exactly.
engine::RectTransform& rect(engine::GameObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 sizeDelta, Vec2 at = {}) {
  auto& r = o.addComponent<engine::RectTransform>();
  r.setAnchors(anchorMin, anchorMax);
  r.setSizeDelta(sizeDelta);
  r.setAnchoredPosition(at);
  return r;
}

// Plain pointers into the world, which owns the objects. buildEffects sets all four, so the build
// loop uses them without a null check.
struct Effects {
  engine::GameObject* blood;
  engine::GameObject* impact;
  engine::GameObject* decal;
  engine::GameObject* explosion;
};

// The hit effects, under an inactive holder: each copy is made active where it is placed.
Effects buildEffects(engine::World& w, engine::Transform& parent) {
  engine::GameObject& holder = w.createObject("EffectTemplates", &parent);
  holder.setActive(false);
  engine::GameObject& blood = w.createObject("Blood", &holder.transform());
  burst(blood, {0.6f, 0, 0, 1}, 12, 1.5f);
  blood.addComponent<Gsw>();
  engine::GameObject& impact = w.createObject("Impact", &holder.transform());
  burst(impact, {0.7f, 0.65f, 0.5f, 1}, 10, 2);
  engine::GameObject& decal = assets::part(w, PrimitiveType::Cube, "HitDecal", &holder.transform(), {},
                                           {0.06f, 0.06f, 0.005f}, assets::material("HitDecal", {0.3f, 0, 0, 1}));
  decal.addComponent<Gsw>();
  engine::GameObject& explosion = w.createObject("Explosion", &holder.transform());
  burst(explosion, {1, 0.6f, 0.1f, 1}, 40, 6);
  return {&blood, &impact, &decal, &explosion};
}

// The rocket that sits on the launcher, facing back so that it flies along the launcher's aim.
Rocket& buildRocket(engine::World& w, engine::Transform& launcher, engine::GameObject& explosion) {
  engine::GameObject& o = w.createObject("LoadedRocket", &launcher);
  o.transform().setLocalPosition({0, 0, 0.45f});
  o.transform().setLocalEulerAngles({0, 180, 0});
  auto& box = o.addComponent<engine::BoxCollider>();
  box.setSize({0.1f, 0.1f, 0.4f});
  // Off while the rocket sits on the launcher, so that it does not push against the player
  // carrying it.
  box.setEnabled(false);
  engine::GameObject& model = assets::part(w, PrimitiveType::Cube, "RocketModel", &o.transform(), {},
                                           {0.08f, 0.08f, 0.35f}, assets::material("Rocket", {0.5f, 0.1f, 0.1f, 1}));
  auto& rocket = o.addComponent<Rocket>();
  rocket.Model = model.getComponent<engine::Renderer>();
  // Hidden at first, as an empty launcher would have it; addPlayerWeapons gives the gun its one
  // round, from which the rocket shows.
  rocket.Model->setEnabled(false);
  rocket.LaunchSpeed = 25;
  rocket.Thrust = 4;
  rocket.Mass = 2;
  rocket.FuseSeconds = 3;
  auto& blast = o.addComponent<RocketBlast>();
  blast.ExplosionTemplate = explosion;
  // Both calls are bound by method name, Explode ahead of Remove, so a renamed RocketBlast method
  // has to be renamed here as well.
  rocket.OnImpact.addCall(blast, "Explode");
  rocket.OnImpact.addCall(blast, "Remove");
  return rocket;
}

}  // namespace

void addPlayerWeapons(engine::World& w, engine::GameObject& root, NetworkPlayer& body) {
  engine::Transform& t = root.transform();
  // Puts the root's capsule on a layer that hitMask below leaves out. Shots pass through it and
  // are judged by the limbs, which have a layer of their own.
  root.setLayer(kBodyLayer);
  // The lookups here are used unchecked: a missing or renamed object in the template's tree ends
  // in a null dereference.
  engine::Transform& camera = *t.find("ViewObject/Camera");
  engine::Transform& viewObject = *t.find("ViewObject");

  // The shot sound, on every copy of the body: the guns select and fire it through its view.
  engine::GameObject& soundObject = w.createObject("GunSound", t.find("Model/WeaponHold"));
  auto& soundView = soundObject.addComponent<engine::net::NetworkView>();
  auto& shotSound = soundObject.addComponent<SoundSync>();
  shotSound.View = soundView;
  shotSound.Source = soundObject.addComponent<engine::AudioSource>();
  // One pitch for each row of kArsenal, in its order: Rifle, Pistol, Sniper, Knife, Launcher. The
  // loop runs to the table's size, so a shorter list would be read past its end.
  const float shotPitch[] = {260, 420, 150, 900, 90};
  for (std::size_t i = 0; i < std::size(kArsenal); ++i)
    shotSound.ShotClips.push_back(assets::clip(std::string("Shot-") + kArsenal[i].name, shotPitch[i], 0.12f));

  // The gun display: the crosshair and the ammunition text, shown while a gun with a display is on.
  engine::GameObject& gunHud = *body.GunHud;
  gunHud.addComponent<engine::Canvas>().sortOrder = 1;
  rect(gunHud, {0, 0}, {1, 1}, {0, 0});
  engine::GameObject& crosshair = w.createObject("Crosshair", &gunHud.transform());
  rect(crosshair, {0.5f, 0.5f}, {0.5f, 0.5f}, {24, 24});
  crosshair.addComponent<engine::Image>().color = {1, 1, 1, 0.8f};
  engine::GameObject& ammoObject = w.createObject("AmmoText", &gunHud.transform());
  rect(ammoObject, {0.65f, 0.02f}, {0.98f, 0.08f}, {0, 0});
  auto& ammoText = ammoObject.addComponent<engine::Text>();
  ammoText.fontSize = 20;

  // The icon bar, a scroll view on the owner's screen overlay; icons are copies of the template.
  engine::Transform& hud = *t.find("OwnerOnly/Hud");
  engine::GameObject& bar = w.createObject("WeaponBar", &hud);
  rect(bar, {0.3f, 0.9f}, {0.7f, 0.98f}, {0, 0});
  bar.addComponent<engine::Image>().color = {0, 0, 0, 0.3f};
  // Cuts off icons that have scrolled beyond the ends of the bar.
  bar.addComponent<engine::RectMask>();
  auto& barScroll = bar.addComponent<engine::ScrollView>();
  barScroll.vertical = false;
  engine::GameObject& content = w.createObject("Content", &bar.transform());
  // Starts with no width, at the bar's left edge and as high as the bar.
  auto& contentRect = rect(content, {0, 0}, {0, 1}, {0, 0});
  // With the pivot on the left, any width the content takes on extends to the right and the first
  // icon stays put.
  contentRect.setPivot({0, 0.5f});
  auto& layout = content.addComponent<engine::HorizontalLayout>();
  layout.spacing = 4;
  barScroll.content = contentRect;
  // Kept under the display and not under Content, so that the layout does not count it among the
  // icons. Copies are 64 wide and take the full height of their parent.
  engine::GameObject& iconTemplate = w.createObject("IconTemplate", &hud);
  rect(iconTemplate, {0, 0}, {0, 1}, {64, 0});
  auto& iconImage = iconTemplate.addComponent<engine::Image>();
  auto& select = iconTemplate.addComponent<SelectWeaponButton>();
  iconTemplate.addComponent<engine::Button>().onClick.addCall(select, "Select");
  iconTemplate.setActive(false);

  // The weapon view: follows the camera once it has left it at its creation.
  engine::GameObject& view = w.createObject("WeaponView", &viewObject);
  // Both objects have the same parent, so equal local positions put the view exactly at the
  // camera; the weapon offsets below are then offsets from the eye.
  view.transform().setLocalPosition(camera.localPosition());
  auto& holder = view.addComponent<WeaponController>();
  holder.Target = camera;
  auto& hands = view.addComponent<engine::Animator>(handsController());
  auto& switchSound = view.addComponent<engine::AudioSource>();
  switchSound.setClip(assets::clip("WeaponSwitch", 520, 0.08f));
  // One set serves all the guns, which get references to the same templates.
  const Effects effects = buildEffects(w, view.transform());

  // Shots strike everything but the owner's own limbs, launched rockets and body capsules.
  const std::uint32_t hitMask =
      ~((1u << NetworkPlayer::kOwnLimbLayer) | (1u << Rocket::kLaunchedLayer) | (1u << kBodyLayer));

  auto& switcher = view.addComponent<WeaponSwitching>();
  for (std::size_t i = 0; i < std::size(kArsenal); ++i) {
    const Arm& arm = kArsenal[i];
    engine::GameObject& o = w.createObject(arm.name, &view.transform());
    // Only the Rifle starts on, which agrees with the body's third-person model that starts
    // visible.
    o.setActive(i == 0);
    assets::part(w, PrimitiveType::Cube, std::string(arm.name) + "Model", &o.transform(), {0.2f, -0.22f, 0.45f},
                 arm.size, assets::material(std::string(arm.name) + "-View", arm.color));
    engine::GameObject& muzzle = w.createObject("Muzzle", &o.transform());
    // The model is centred at z 0.45, so half its length more is its front end: 0.45 + 0.6 / 2 =
    // 0.75 for the Rifle.
    muzzle.transform().setLocalPosition({0.2f, -0.2f, 0.45f + arm.size.z / 2});
    auto& flash = burst(muzzle, {1, 0.9f, 0.5f, 1}, 6, 3);
    // Otherwise the flash would go off each time the weapon's object is switched on; the gun holds
    // it for its shots.
    flash.playOnAwake = false;
    auto& animator = o.addComponent<engine::Animator>(weaponController(arm.launcher));

    auto& gun = o.addComponent<Gun>();
    gun.DisplayName = arm.display;
    gun.IsLauncher = arm.launcher;
    gun.IsMelee = arm.melee;
    gun.Damage = arm.damage;
    gun.FireRate = arm.fireRate;
    gun.MinSpread = arm.minSpread;
    gun.MagazineSize = arm.magazine;
    gun.ReloadTime = arm.reloadTime;
    gun.ReloadByTrigger = arm.reloadByTrigger;
    gun.Crosshair = crosshair;
    gun.ShotSound = shotSound;
    gun.BloodTemplate = *effects.blood;
    gun.ImpactTemplate = *effects.impact;
    gun.HitDecalTemplate = *effects.decal;
    gun.Holder = holder;
    // One animator fills both roles, because its controller has the actions and the aiming pose on
    // separate layers.
    gun.PoseAnimator = animator;
    gun.ActionAnimator = animator;
    gun.MuzzleFlash = flash;
    gun.HitMask = hitMask;
    gun.SecondRayMask = 0;  // no layer carries a second hit zone
    gun.AmmoText = ammoText;
    // Copied now, so addPlayerMovement must already have set it; later changes to body.Controller
    // do not reach the guns.
    gun.PlayerController = body.Controller;
    // Matches the place of this row's clip in ShotClips, which was filled in the same order.
    gun.ShotSoundIndex = static_cast<int>(i);
    // A melee weapon has no reload sound.
    gun.ReloadClip = arm.melee ? nullptr : assets::clip(std::string("Reload-") + arm.name, 180, 0.3f);
    if (arm.melee) {
      gun.MeleeDelay = kMeleeDelay;
      gun.SwingTrigger = "Stab";
      gun.MeleeHitClip = assets::clip("KnifeHit", 200, 0.1f);
      gun.MeleeMissClip = assets::clip("KnifeMiss", 700, 0.05f);
    }
    if (arm.scoped) {
      gun.Zoom = 4;
      engine::GameObject& scope = assets::part(w, PrimitiveType::Cube, "Scope", &o.transform(), {0.2f, -0.15f, 0.4f},
                                               {0.04f, 0.04f, 0.2f}, assets::material("Scope", {0.1f, 0.1f, 0.1f, 1}));
      // Starts hidden; the gun keeps the reference to show it.
      scope.setActive(false);
      gun.Scope = scope;
    }
    if (arm.launcher) {
      gun.Ammo = arm.magazine;  // loaded, so the rocket shows from the start
      Rocket& rocket = buildRocket(w, o.transform(), *effects.explosion);
      gun.LoadedRocket = rocket;
      // Sits on the object that has the animator, where the "Fire" event at the start of the
      // launcher's shot arrives.
      o.addComponent<LauncherTrigger>().Loaded = rocket;
    }

    auto& weaponIcon = o.addComponent<WeaponIcon>();
    // Uses the same colour as the first-person model, so the bar and the view agree.
    weaponIcon.Icon = icon(arm.color);
    weaponIcon.ModelIndex = arm.modelIndex;
    auto& hand = o.addComponent<HandAnimator>();
    hand.HoldMode = arm.holdMode;
    hand.HandsAnimator = hands;
    // Appended in table order, so entry 0 is the Rifle, the one gun left active above.
    switcher.Guns.emplace_back(gun);
  }
  switcher.SwitchSound = switchSound;
  switcher.IconTemplate = iconImage;
  switcher.BarContent = contentRect;
  switcher.BarScroll = barScroll;
  // These colours count from 0 to 255, unlike the 0 to 1 colours above: an unselected icon is
  // white at 140 / 255, about 55 percent opaque, and the selected one is fully opaque yellow.
  switcher.IconColor = {255, 255, 255, 140};
  switcher.SelectedIconColor = {255, 210, 60, 255};
  switcher.SwitchAnimator = hands;
}

}  // namespace game

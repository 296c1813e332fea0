/*
 * Runs one weapon, be it a firearm, a launcher or a melee weapon, from key presses to hits.
 * onUpdate reads the keys and starts the Shoot and Reload routines, which share Ammo, IsReloading,
 * IsAiming and Spread with it. A shot that casts a ray sends its hit to hitSteps for a body part
 * and to impactSteps for anything else. StoreStatShadows has to run before a firearm is enabled,
 * because onEnable compares the stats with their shadows.
 */
#include "game/match/Gun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/math/Quat.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Camera.h"
#include "engine/net/NetworkClient.h"
#include "engine/physics/Collider.h"
#include "game/match/NetworkPlayer.h"
#include "game/match/Rocket.h"
#include "game/match/WeaponController.h"
#include "game/rooms/NetworkRoom.h"

namespace game {

using engine::KeyCode;
using engine::Vec3;
using engine::net::CallTarget;

namespace {

constexpr const char* kDamageTag = "DamageSystem";

// The three codes. Magazine sizes are coded in 64-bit integers, where |size| × 2 cannot
// overflow, and a power of two keeps the float result as exact as the size itself.
constexpr std::int64_t kMagazineFactor = -2;
constexpr std::int64_t kMagazineOffset = 0;
// Multiplying and dividing by -1 is exact in floats, so a rate of 8 is kept as -8 and decodes to
// exactly 8.
constexpr float kFireRateFactor = -1;
constexpr float kFireRateOffset = 0;
constexpr float kDamageFactor = -1;
constexpr float kDamageOffset = 0;

// True implies that the collider is set; hitSteps relies on this and uses it without a test.
bool isBodyPart(const engine::RaycastHit& hit) { return hit.collider && hit.collider->gameObject().compareTag(kDamageTag); }

engine::net::NetworkView* viewOn(engine::GameObject* o) {
  return o ? o->getComponent<engine::net::NetworkView>() : nullptr;
}

// A rotation whose forward axis points along a surface normal, with world up; the look
// rotation turns a normal along up (a floor, a ceiling) by a pure pitch.
engine::Quat facing(Vec3 normal) { return engine::lookRotation(normal, Vec3::up()); }

}  // namespace

float Gun::EncodeMagazine(int size) {
  return static_cast<float>(static_cast<std::int64_t>(size) * kMagazineFactor + kMagazineOffset);
}
// A size of 30 is coded as -60 and decodes to 30. A size that a float cannot hold, such as
// 16777217, decodes to 16777216, the same value that StatShadowsHold gets by converting the size
// itself.
float Gun::DecodeMagazine(float shadow) {
  return (shadow - static_cast<float>(kMagazineOffset)) / static_cast<float>(kMagazineFactor);
}
float Gun::EncodeFireRate(float rate) { return rate * kFireRateFactor + kFireRateOffset; }
float Gun::DecodeFireRate(float shadow) { return (shadow - kFireRateOffset) / kFireRateFactor; }
float Gun::EncodeDamage(float damage) { return damage * kDamageFactor + kDamageOffset; }
float Gun::DecodeDamage(float shadow) { return (shadow - kDamageOffset) / kDamageFactor; }

bool Gun::KickUnderWay() {
  NetworkRoom* room = NetworkRoom::Instance();
  return room && room->Kicking();
}

// A shadow of 0 means not stored yet, so later calls keep the first values. The fire rate's shadow
// stands for the magazine's too, and the two are written together. Once they are stored, a stat
// that changes without its shadow makes StatShadowsHold fail.
void Gun::StoreStatShadows() {
  if (IsMelee) return;
  if (FireRateShadow == 0) {
    FireRateShadow = EncodeFireRate(FireRate);
    MagazineShadow = EncodeMagazine(MagazineSize);
  }
  if (DamageShadow == 0) DamageShadow = EncodeDamage(Damage);
}

bool Gun::StatShadowsHold() const {
  return DecodeMagazine(MagazineShadow) == static_cast<float>(MagazineSize) &&
         DecodeFireRate(FireRateShadow) == FireRate && DecodeDamage(DamageShadow) == Damage;
}

std::string Gun::AmmoLine() const {
  return DisplayName + " (" + std::to_string(Ammo) + " / " + std::to_string(MagazineSize) + ")";
}

void Gun::ShowAmmo() {
  if (AmmoText) AmmoText->setText(AmmoLine());
}

void Gun::onCreate() {
  // An Ammo of 0 at creation asks for a full magazine; any other count is kept for a firearm. A
  // melee weapon is held at 1, which its swings do not spend, so it passes the ammo test in
  // onUpdate as long as MagazineSize is at least 1.
  if (Ammo == 0) {
    if (IsMelee) {
      Ammo = 1;
    } else {
      Ammo = MagazineSize;
      ShowAmmo();
    }
  } else if (IsMelee) {
    Ammo = 1;
  } else if (IsLauncher && LoadedRocket && LoadedRocket->Model) {
    LoadedRocket->Model->setEnabled(true);
  }
  // Kept apart because each swing overwrites MeleeDelay; dividing that one again would shorten the
  // delay from swing to swing.
  BaseMeleeDelay = MeleeDelay;
}

void Gun::onEnable() {
  // Buffered, so that players who join later also get the selection; onDisable takes it out again.
  if (ShotSound && ShotSound->View) ShotSound->View->rpc("b", CallTarget::AllBuffered, ShotSoundIndex);
  if (IsMelee) {
    if (AmmoText) AmmoText->setText(DisplayName);
    return;
  }
  if (!StatShadowsHold()) {
    setEnabled(false);
    if (NetworkRoom* room = NetworkRoom::Instance()) room->KickForCheating();
    if (WeaponController* holder = Holder.get()) world().destroy(*holder);
    // A gun that got its player kicked does nothing more.
    return;
  }
  Spread = MinSpread;
  ShowAmmo();
  NetworkPlayer* local = NetworkPlayer::Local();
  if (local && local->GunHud) local->GunHud->setActive(ShowsHud);
}

void Gun::onDisable() {
  // The switcher leaves the shot-sound selection of whatever is on for late joiners; a melee
  // weapon's selection goes too, or every switch to it would add one to the room's cache.
  if (ShotSound && ShotSound->View)
    if (auto* client = world().system<engine::net::NetworkClient>())
      client->removeBufferedCalls(*ShotSound->View);
  if (IsMelee) return;
  if (PoseAnimator) PoseAnimator->setBool("Reloading", false);
  UnAim();
  NetworkPlayer* local = NetworkPlayer::Local();
  if (ShowsHud && local && local->GunHud) local->GunHud->setActive(false);
  IsReloading = false;
  IsAiming = false;
}

// Undoes the view changes of aim() but leaves IsAiming alone, so the callers clear it themselves.
void Gun::UnAim() {
  if (Scope) {
    if (PlayerController) {
      if (PlayerController->ViewCamera) PlayerController->ViewCamera->setFieldOfView(kViewFieldOfView);
      PlayerController->SetLookSensitivityScale(1);
      if (PlayerController->WeaponCamera) PlayerController->WeaponCamera->setEnabled(true);
    }
    NetworkPlayer* local = NetworkPlayer::Local();
    if (local && local->ScopeOverlay) local->ScopeOverlay->setActive(false);
    Scope->setActive(false);
  } else if (PoseAnimator) {
    PoseAnimator->setBool("Aiming", false);
  }
}

void Gun::startReload() {
  // Set before the routine starts, so the key tests already see a reload under way; Reload clears
  // it as its last step.
  IsReloading = true;
  startRoutine("Reload", Reload());
}

void Gun::onUpdate() {
  engine::Input& input = engine::Input::of(world());
  const bool kicked = KickUnderWay();
  const double now = world().time().time;
  // Holding the key keeps firing at the weapon's rate. Reload and aim keys are looked at just in
  // the other branch, so a frame that enters this one ignores them.
  if (input.getKey(KeyCode::E) && now > NextFireTime && !IsReloading && FireRate < kNeverFiresAt && !kicked) {
    // An empty magazine, or a count above the magazine size, leads to a reload instead of a shot.
    if (Ammo != 0 && Ammo <= MagazineSize) {
      // A rate of 0 or below has no interval between shots: such a gun does not fire.
      if (FireRate > 0) {
        if (IsMelee) {
          if (ActionAnimator) ActionAnimator->speed = FireRate;
          MeleeDelay = BaseMeleeDelay / FireRate;
        } else {
          if (WeaponController* holder = Holder.get()) startRoutine("AmmoWatch", holder->AmmoWatchRoutine(*this));
          --Ammo;
        }
        // At a rate of 10 the next shot can come 0.1 s from now. Counting from the current time
        // means that a late frame is not made up for by faster shots.
        NextFireTime = now + 1.0 / FireRate;
        startRoutine("Shoot", Shoot());
      }
    } else if (!IsMelee) {
      startReload();
    }
  } else {
    bool aimAsked = input.getKeyDown(KeyCode::Q);
    if (input.getKeyDown(KeyCode::R) && !IsMelee && !IsReloading && Ammo != MagazineSize && !kicked) {
      startReload();
      aimAsked = false;
    }
    if (aimAsked && !IsReloading && !IsMelee && !IsLauncher) aim();
  }
  CrosshairScale = Spread / 6;
  if (Crosshair) Crosshair->transform().setLocalScale({CrosshairScale, CrosshairScale, CrosshairScale});
}

void Gun::aim() {
  IsAiming = !IsAiming;
  if (!IsAiming) {
    UnAim();
    return;
  }
  if (ActionAnimator && ActionAnimator->layerCount() > 1) ActionAnimator->setLayerWeight(1, LayerWeight * 0.25f);
  if (Scope) {
    Scope->setActive(true);
    if (PlayerController) {
      // With a Zoom of 4, both the field of view and the look sensitivity drop to a quarter. Zoom
      // must not be 0.
      if (PlayerController->ViewCamera) PlayerController->ViewCamera->setFieldOfView(kViewFieldOfView / Zoom);
      PlayerController->SetLookSensitivityScale(1 / Zoom);
      if (PlayerController->WeaponCamera) PlayerController->WeaponCamera->setEnabled(false);
    }
    NetworkPlayer* local = NetworkPlayer::Local();
    if (local && local->ScopeOverlay) local->ScopeOverlay->setActive(true);
  } else if (PoseAnimator) {
    PoseAnimator->setBool("Aiming", true);
  }
  Spread = 0;
}

void Gun::onFixedUpdate() {
  if (IsMelee) return;
  // The last step may undershoot and is corrected by the next: with a MinSpread of 1, a Spread of
  // 1.05 goes to 0.95 and then to 1.
  if (Spread > MinSpread)
    Spread -= 0.1f;
  else
    Spread = MinSpread;
}

engine::Routine Gun::Shoot() { return IsMelee ? meleeSwing() : gunShot(); }

// The ray starts at the main camera, not at the weapon, and triggers count as hits. Without a
// camera or a physics world it reports a miss.
bool Gun::cast(Vec3 direction, float length, std::uint32_t mask, engine::RaycastHit& hit) const {
  engine::Camera* camera = engine::Camera::main(world());
  auto* physics = world().system<engine::PhysicsWorld>();
  if (!camera || !physics) return false;
  return physics->raycast(camera->transform().position(), direction, hit, length, mask, engine::QueryTriggers::Collide);
}

engine::Routine Gun::meleeSwing() {
  NetworkPlayer* local = NetworkPlayer::Local();
  if (local && local->View) local->View->rpc("x", CallTarget::Others, SwingTrigger);
  if (ShotSound && ShotSound->View) ShotSound->View->rpc("a", CallTarget::All);
  if (ActionAnimator) ActionAnimator->play("Shoot");
  co_await engine::wait::seconds(MeleeDelay);
  if (IsLauncher) co_return;
  engine::Camera* camera = engine::Camera::main(world());
  if (!camera) co_return;
  // Read after the wait, so the blow lands where the player looks at that moment, not where the
  // swing began.
  const Vec3 direction = camera->transform().forward();
  engine::RaycastHit hit;
  if (!cast(direction, kMeleeReach, HitMask, hit)) co_return;
  engine::AudioSource* source = ShotSound ? ShotSound->Source.get() : nullptr;
  if (source) source->setPitch(world().random().range(0.9f, 1.1f));
  if (isBodyPart(hit)) {
    if (source && MeleeHitClip) source->playOneShot(MeleeHitClip);
    hitSteps(hit, direction, kMeleeReach, false);
  } else {
    if (source && MeleeMissClip) source->playOneShot(MeleeMissClip);
    impactSteps(hit);
  }
  if (WeaponController* holder = Holder.get()) holder->Shoot(0.25f / FireRate);
  // After a blow that hit something, the animation runs at a fifth of its speed for 0.1 s and then
  // resumes.
  if (ActionAnimator) ActionAnimator->speed = FireRate * 0.2f;
  co_await engine::wait::seconds(0.1);
  if (ActionAnimator) ActionAnimator->speed = FireRate;
}

engine::Routine Gun::gunShot() {
  // Returning to Idle first and setting the trigger at the end of the frame lets a shot restart
  // the animation while the previous one still plays.
  if (ActionAnimator) ActionAnimator->play("Idle");
  co_await engine::wait::endOfFrame();
  if (ActionAnimator) ActionAnimator->setTrigger("Shoot");
  if (ShotSound && ShotSound->View) ShotSound->View->rpc("a", CallTarget::All);
  if (MuzzleFlash) MuzzleFlash->stop();
  if (WeaponController* holder = Holder.get()) holder->Shoot(0.25f / FireRate);
  ShowAmmo();
  co_await engine::wait::seconds(0.01);
  if (MuzzleFlash) MuzzleFlash->play();
  // A launcher has its sound, flash and ammo line by now, but casts no ray.
  if (IsLauncher) co_return;
  if (PlayerController) PlayerController->Look.Shoot(Damage / 6);
  const Vec3 direction = spreadDirection();
  engine::RaycastHit hit;
  if (cast(direction, engine::kUnlimited, HitMask, hit)) {
    if (isBodyPart(hit))
      hitSteps(hit, direction, engine::kUnlimited, true);
    else
      impactSteps(hit);
  }
  // Added after the ray, so it widens the following shots. A Damage of 20 adds 1, which takes ten
  // fixed steps to wear off.
  Spread += Damage / 20;
}

// Turns the view rotation towards a uniformly random one by m degrees, with m drawn between 0 and
// Spread. Part of that turn may be roll, so the shot can leave the view direction by less than m.
Vec3 Gun::spreadDirection() {
  engine::Camera* camera = engine::Camera::main(world());
  const Vec3 forward = camera ? camera->transform().forward() : Vec3::forward();
  const engine::Quat a = engine::lookRotation(forward, Vec3::up());
  engine::Random& random = world().random();
  const engine::Quat r = random.rotationUniform();
  const float m = random.range(0.0f, Spread);
  // A quaternion and its negative are the same rotation, hence the absolute value; the cap keeps
  // rounding from pushing acos out of its domain. A d of 0.5 gives an angle of 120 degrees.
  const float d = std::min(std::abs(engine::dot(a, r)), 1.0f);
  const float angle = d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * (180.0f / 3.14159265358979f);
  // With m = 3 and an angle of 120 the fraction is 0.025, a turn of 3 degrees. An angle of 0 would
  // divide by zero, and there the random rotation already matches the view.
  const engine::Quat shot = angle == 0 ? r : engine::slerpUnclamped(a, r, std::min(1.0f, m / angle));
  return shot * Vec3::forward();
}

void Gun::hitSteps(const engine::RaycastHit& hit, Vec3 direction, float length, bool decal) {
  // A body part without a view of its own cannot be told of the hit, so it earns nothing.
  engine::GameObject& part = hit.collider->gameObject();
  if (engine::net::NetworkView* view = viewOn(&part)) {
    view->rpc("B", CallTarget::AllViaServer, Damage);
    if (NetworkRoom* room = NetworkRoom::Instance()) {
      // Saturates instead of overflowing, whatever the damage.
      const double points = static_cast<double>(room->MatchPoints) + std::trunc(static_cast<double>(Damage));
      constexpr double top = std::numeric_limits<int>::max();
      constexpr double bottom = std::numeric_limits<int>::min();
      // The clamp comes before the cast because converting an out-of-range double to int is
      // undefined; a NaN leaves the points unchanged.
      room->MatchPoints = std::isnan(points) ? room->MatchPoints : static_cast<int>(std::clamp(points, bottom, top));
    }
  }
  engine::Camera* camera = engine::Camera::main(world());
  engine::GameObject* target = hit.object.get();
  // Weapons at or below kBloodFireRate show blood on each such hit. Faster ones do so with a
  // chance of kBloodFireRate / FireRate, half the hits at twice that rate, so rapid fire does not
  // flood the scene.
  if (world().random().range(0.0f, FireRate) <= kBloodFireRate && BloodTemplate && camera && target) {
    engine::GameObject& blood =
        world().instantiate(*BloodTemplate, hit.point, camera->transform().rotation(), nullptr);
    // As a child of the object that was hit, the effect moves along with it.
    blood.transform().setParent(&target->transform(), true);
    world().destroy(blood, kEffectSeconds);
  }
  if (decal && !IsMelee && HitDecalTemplate && target) {
    engine::GameObject& mark = world().instantiate(*HitDecalTemplate, hit.point, facing(hit.normal), nullptr);
    mark.transform().setParent(&target->transform(), true);
    mark.transform().setPosition(hit.point);
  }
  if (!SecondRay) return;
  engine::RaycastHit second;
  // The second ray repeats the direction and length with its own mask. Here the view is looked up
  // on the part's parent, and a Damage of 20 is sent as 100.
  if (!cast(direction, length, SecondRayMask, second) || !isBodyPart(second)) return;
  engine::Transform* parent = second.collider->gameObject().transform().parent();
  if (engine::net::NetworkView* view = viewOn(parent ? &parent->gameObject() : nullptr))
    view->rpc("B", CallTarget::AllViaServer, Damage * 5);
}

void Gun::impactSteps(const engine::RaycastHit& hit) {
  if (!ImpactTemplate) return;
  engine::GameObject& impact = world().instantiate(*ImpactTemplate, hit.point, facing(hit.normal), nullptr);
  world().destroy(impact, kEffectSeconds);
}

engine::Routine Gun::Reload() {
  if (ReloadByTrigger) {
    if (ActionAnimator) ActionAnimator->setTrigger("R");
  } else if (PoseAnimator) {
    PoseAnimator->setBool("Reloading", true);
  }
  engine::AudioSource* source = ShotSound ? ShotSound->Source.get() : nullptr;
  if (ReloadClip && source) {
    source->setPitch(0.98f);
    source->playOneShot(ReloadClip, 1.2f);
  }
  if (IsAiming) UnAim();
  IsAiming = false;
  co_await engine::wait::seconds(ReloadTime);
  // Filled after the full wait, so until then Ammo still holds the old count.
  Ammo = MagazineSize;
  ++reloadsDone_;
  ShowAmmo();
  if (PoseAnimator) PoseAnimator->setBool("Reloading", false);
  if (IsLauncher && LoadedRocket) LoadedRocket->ShowModel();
  IsReloading = false;
}

}  // namespace game

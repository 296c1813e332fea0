#pragma once
// One weapon of the local player's first-person weapon view: a firearm, a melee weapon or a
// launcher. Each frame it reads the fire (E held), reload (R) and aim (Q) keys; it keeps the
// magazine, the spread and crosshair, the aiming state, and the encoded shadows of its stats that
// the switcher stores and the enable step tests.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/audio/AudioClip.h"
#include "engine/media/particles/ParticleSystem.h"
#include "engine/media/ui/Graphic.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/match/PlayerMovementController.h"
#include "game/match/SoundSync.h"

namespace game {

class Rocket;
class WeaponController;

class Gun : public engine::Component {
 public:
  static constexpr float kNeverFiresAt = 12;      // a fire rate at or above this never fires
  static constexpr float kViewFieldOfView = 70;   // the view camera's field of view unscoped
  static constexpr float kMeleeReach = 1.5f;
  static constexpr float kEffectSeconds = 5;      // blood and impact effects last this long
  static constexpr float kBloodFireRate = 3;      // a draw up to this leaves blood

  std::string DisplayName;
  bool IsAiming = false;
  int Ammo = 0;
  bool IsReloading = false;
  bool IsLauncher = false;
  engine::Ref<Rocket> LoadedRocket;
  float Damage = 10;
  float FireRate = 5;  // shots per second
  int SpareCount = 8;  // declared for the scene's data, read by nothing
  float MinSpread = 10;
  int MagazineSize = 10;
  float ReloadTime = 2;
  engine::Ref<engine::GameObject> Crosshair;
  engine::Ref<engine::GameObject> Scope;  // absent: aiming by pose
  float Zoom = 2;
  engine::Ref<SoundSync> ShotSound;
  engine::Ref<engine::GameObject> BloodTemplate;
  engine::Ref<engine::GameObject> ImpactTemplate;
  engine::Ref<engine::GameObject> SpareObject;  // read by nothing
  engine::Ref<engine::GameObject> HitDecalTemplate;
  engine::Ref<WeaponController> Holder;
  engine::Ref<engine::Animator> PoseAnimator;    // bools "Aiming", "Reloading"
  engine::Ref<engine::Animator> ActionAnimator;  // "Shoot", "Idle"; triggers "Shoot", "R"
  engine::Ref<engine::ParticleSystem> MuzzleFlash;
  float SpareRange = 32;  // read by nothing
  float Spread = 0;
  std::uint32_t HitMask = engine::kAllLayers;
  std::uint32_t SecondRayMask = 0;
  engine::Ref<engine::Text> AmmoText;
  float CrosshairScale = 0;
  double NextFireTime = 0;  // game time
  engine::Ref<PlayerMovementController> PlayerController;
  float LayerWeight = 0.3f;
  bool IsMelee = false;
  bool ReloadByTrigger = false;
  float SpareForce = 500;  // read by nothing
  float MagazineShadow = 0;
  float MeleeDelay = 0;
  float BaseMeleeDelay = 0;
  std::shared_ptr<const engine::AudioClip> MeleeHitClip;
  std::shared_ptr<const engine::AudioClip> MeleeMissClip;
  std::shared_ptr<const engine::AudioClip> SpareClip;  // read by nothing
  bool ShowsHud = true;
  float DamageShadow = 0;
  float FireRateShadow = 0;  // 0: no shadows stored yet
  std::string SwingTrigger;
  engine::Ref<engine::Animator> SpareAnimator;  // read by nothing
  bool SecondRay = true;
  int ShotSoundIndex = 0;
  std::shared_ptr<const engine::AudioClip> ReloadClip;

  // The fire and reload routines; the per-frame step starts them on the gun.
  engine::Routine Shoot();
  engine::Routine Reload();
  // Keeps encoded copies of the magazine size, fire rate and damage; a second call keeps the first.
  void StoreStatShadows();
  // Whether the live stats decode equal from their shadows.
  bool StatShadowsHold() const;
  // Leaves the scope or the aiming pose; IsAiming is the caller's.
  void UnAim();
  // "Name (ammo / magazine)".
  void ShowAmmo();
  std::string AmmoLine() const;

  // The shadow codes: a multiplier and an added constant each. Only a sign flip with nothing
  // added gives back every float exactly (any other factor overflows or loses the smallest
  // values, any added constant rounds); the magazine is coded in 64-bit integers, which cannot
  // overflow, and a float keeps the result as exactly as it keeps the size itself.
  static float EncodeMagazine(int size);
  static float DecodeMagazine(float shadow);
  static float EncodeFireRate(float rate);
  static float DecodeFireRate(float shadow);
  static float EncodeDamage(float damage);
  static float DecodeDamage(float shadow);

  // Whether the room manager is kicking this player; then no gun acts any more.
  static bool KickUnderWay();

  // Reloads that have refilled the magazine; a refill counts as a change for the ammunition watch.
  unsigned reloadsDone() const { return reloadsDone_; }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;
  void onFixedUpdate() override;

 private:
  engine::Routine meleeSwing();
  engine::Routine gunShot();
  void startReload();
  void aim();
  // A ray from the main camera; false without a camera or a hit.
  bool cast(engine::Vec3 direction, float length, std::uint32_t mask, engine::RaycastHit& hit) const;
  void hitSteps(const engine::RaycastHit& hit, engine::Vec3 direction, float length, bool decal);
  void impactSteps(const engine::RaycastHit& hit);
  engine::Vec3 spreadDirection();

  unsigned reloadsDone_ = 0;
};

}  // namespace game

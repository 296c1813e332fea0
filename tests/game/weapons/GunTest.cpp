// One player's arsenal in a room of the real server: the stat shadows, the fire rate, reloads,
// aiming through the scope and by pose, the spread and crosshair, the fire routine of each kind
// of weapon, the ammunition watch and the stat-shadow test with their kicks.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/media/audio/AudioSystem.h"
#include "engine/physics/BoxCollider.h"
#include "game/match/Rocket.h"
#include "tests/game/weapons/Arsenal.h"

namespace game::test {
namespace {

using engine::KeyCode;
using engine::Vec3;

constexpr float kDt = 1.0f / 60.0f;

int plays(Client& c, const std::string& clip) {
  int n = 0;
  for (const engine::AudioPlay& p : c.audio->log()) n += p.clip == clip;
  return n;
}

int rootsNamed(Client& c, const std::string& name) {
  int n = 0;
  c.in([&] {
    for (engine::ParticleSystem* p : c.world.findAll<engine::ParticleSystem>())
      if (!p->transform().parent() && p->gameObject().name() == name) ++n;
  });
  return n;
}

TEST(ShadowCodeTest, EveryValueComesBackExactly) {
  const int sizes[] = {0, 1, -1, 5, 30, 16777216, 16777217, 123456789, std::numeric_limits<int>::max(),
                       std::numeric_limits<int>::min()};
  for (int size : sizes) EXPECT_EQ(Gun::DecodeMagazine(Gun::EncodeMagazine(size)), static_cast<float>(size)) << size;
  const float values[] = {0.0f, -0.0f, 1.0f, 7.9f, 0.1f, 10.0f, 11.999999f, 1e-30f,
                          std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -3.5f,
                          std::numeric_limits<float>::infinity()};
  for (float v : values) {
    EXPECT_EQ(Gun::DecodeFireRate(Gun::EncodeFireRate(v)), v) << v;
    EXPECT_EQ(Gun::DecodeDamage(Gun::EncodeDamage(v)), v) << v;
  }
}

class GunTest : public ArsenalTest {};

TEST_F(GunTest, EveryWeaponOfTheArsenalPassesItsOwnShadows) {
  Client& a = alone();
  WeaponSwitching& s = switcher(a);
  ASSERT_EQ(s.Guns.size(), 5u);
  // Each weapon is created when it is first switched on.
  EXPECT_TRUE(gun(a, kLauncher).LoadedRocket->Model->enabled() == false);
  for (int weapon = kLauncher; weapon >= kRifle; --weapon) switchTo(a, weapon);
  for (auto& ref : s.Guns) {
    Gun& g = *ref;
    SCOPED_TRACE(g.DisplayName);
    EXPECT_LT(g.FireRate, Gun::kNeverFiresAt);
    EXPECT_GT(g.FireRate, 0);
    EXPECT_GE(g.ReloadTime, 0.2f);
    if (g.IsMelee) {
      EXPECT_EQ(g.FireRateShadow, 0);
      EXPECT_EQ(g.Ammo, 1);
      continue;
    }
    EXPECT_NE(g.FireRateShadow, 0);
    EXPECT_TRUE(g.StatShadowsHold());
    // A second store keeps the first shadows; the test compares exactly.
    const float kept = g.DamageShadow;
    g.Damage = std::nextafter(g.Damage, 1e9f);
    g.StoreStatShadows();
    EXPECT_EQ(g.DamageShadow, kept);
    EXPECT_FALSE(g.StatShadowsHold());
    g.Damage = std::nextafter(g.Damage, -1e9f);
    EXPECT_TRUE(g.StatShadowsHold());
  }
  EXPECT_TRUE(gun(a, kLauncher).LoadedRocket->Model->enabled()) << "a launcher given its rocket shows it";
}

TEST_F(GunTest, HeldFireKeepsTheFireRateAndAnEqualTimeDoesNotFire) {
  Client& a = alone();
  Gun& rifle = gun(a, kRifle);
  steady(rifle);
  standAndAim(a, {0, 0.1f, 0}, {0, 50, 1});  // the sky
  hold(a, KeyCode::E);
  std::vector<double> shots;
  int ammo = rifle.Ammo;
  for (int i = 0; i < 80; ++i) {
    frames(1);
    if (rifle.Ammo != ammo) shots.push_back(now(a));
    ammo = rifle.Ammo;
  }
  release(a, KeyCode::E);
  frames(1);
  ASSERT_GE(shots.size(), 10u);
  for (std::size_t i = 1; i < shots.size(); ++i) {
    EXPECT_GT(shots[i] - shots[i - 1], 0.1 - 1e-9);
    EXPECT_LT(shots[i] - shots[i - 1], 0.1 + kDt + 1e-9);
  }

  // The frame whose game time equals the next-fire time does not fire; the one after does.
  const int before = rifle.Ammo;
  rifle.NextFireTime = now(a) + static_cast<double>(kDt);
  fireOnce(a);
  EXPECT_EQ(now(a), rifle.NextFireTime);
  EXPECT_EQ(rifle.Ammo, before);
  fireOnce(a);
  EXPECT_EQ(rifle.Ammo, before - 1);

  // A rate of 0 or below, or of 12 and more, never fires; the fire key then starts no reload.
  for (float rate : {0.0f, -5.0f, 12.0f, 40.0f}) {
    rifle.FireRate = rate;
    rifle.Ammo = 0;
    frames(10);
    fireOnce(a);
    EXPECT_EQ(rifle.Ammo, 0) << rate;
    EXPECT_EQ(rifle.IsReloading, rate <= 0) << rate << ": a rate up to 0 is under 12, so the empty magazine reloads";
    frames(static_cast<int>(rifle.ReloadTime / kDt) + 2);
  }
}

TEST_F(GunTest, EmptyOrOverfullMagazineReloadsOnceInsteadOfFiring) {
  Client& a = alone();
  Gun& rifle = gun(a, kRifle);
  for (int start : {0, rifle.MagazineSize + 3}) {
    SCOPED_TRACE(start);
    rifle.Ammo = start;
    a.audio->clear();
    hold(a, KeyCode::E);
    frames(1);
    EXPECT_TRUE(rifle.IsReloading);
    EXPECT_EQ(rifle.Ammo, start);
    EXPECT_TRUE(rifle.PoseAnimator->getBool("Reloading"));
    const int during = static_cast<int>(rifle.ReloadTime / kDt) - 3;
    frames(during);
    EXPECT_EQ(plays(a, "Reload-Rifle"), 1) << "the held key starts no second reload";
    EXPECT_EQ(rifle.Ammo, start);
    frames(5);
    EXPECT_FALSE(rifle.IsReloading);
    EXPECT_FALSE(rifle.PoseAnimator->getBool("Reloading"));
    EXPECT_LT(rifle.Ammo, rifle.MagazineSize) << "full after the reload, and firing again";
    release(a, KeyCode::E);
    frames(10);
  }
}

TEST_F(GunTest, ReloadKeyActsOnlyWhenItCanRefill) {
  Client& a = alone();
  Gun& rifle = gun(a, kRifle);
  a.audio->clear();
  tap(a, KeyCode::R);  // full magazine
  frames(2);
  EXPECT_FALSE(rifle.IsReloading);

  rifle.Ammo = 3;
  tap(a, KeyCode::R);
  frames(2);
  EXPECT_TRUE(rifle.IsReloading);
  tap(a, KeyCode::R);  // during the reload
  frames(2);
  EXPECT_EQ(plays(a, "Reload-Rifle"), 1);
  frames(static_cast<int>(rifle.ReloadTime / kDt));
  EXPECT_EQ(rifle.Ammo, rifle.MagazineSize);
  EXPECT_FALSE(rifle.IsReloading);
  EXPECT_EQ(rifle.ShotSound->Source->pitch(), 0.98f);

  // The pistol reloads by the trigger "R" and still clears "Reloading" at the end.
  switchTo(a, kPistol);
  Gun& pistol = gun(a, kPistol);
  pistol.Ammo = 1;
  pistol.PoseAnimator->setBool("Reloading", true);
  tap(a, KeyCode::R);
  frames(2);
  EXPECT_TRUE(pistol.IsReloading);
  EXPECT_EQ(pistol.ActionAnimator->currentState(0), "Reload");
  frames(static_cast<int>(pistol.ReloadTime / kDt) + 2);
  EXPECT_FALSE(pistol.PoseAnimator->getBool("Reloading"));
  EXPECT_EQ(pistol.Ammo, pistol.MagazineSize);

  // The knife never reloads.
  switchTo(a, kKnife);
  tap(a, KeyCode::R);
  frames(2);
  EXPECT_FALSE(gun(a, kKnife).IsReloading);

  // A switch during a reload abandons it: no refill, and the gun is ready to reload again.
  switchTo(a, kRifle);
  rifle.Ammo = 4;
  tap(a, KeyCode::R);
  frames(3);
  ASSERT_TRUE(rifle.IsReloading);
  switchTo(a, kPistol);
  frames(static_cast<int>(rifle.ReloadTime / kDt) + 5);
  switchTo(a, kRifle);
  EXPECT_EQ(rifle.Ammo, 4);
  EXPECT_FALSE(rifle.IsReloading);
  EXPECT_FALSE(rifle.PoseAnimator->getBool("Reloading"));
}

TEST_F(GunTest, AimingThroughTheScopeAndByPose) {
  Client& a = alone();
  NetworkPlayer& body = *localBody(a);
  PlayerMovementController& controller = *body.Controller;
  switchTo(a, kSniper);
  Gun& sniper = gun(a, kSniper);
  const auto unscoped = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(controller.ViewCamera->fieldOfView(), 70);
    EXPECT_EQ(controller.Look.Sensitivity, PlayerMovementController::kLookSensitivity);
    EXPECT_FALSE(body.ScopeOverlay->activeSelf());
    EXPECT_TRUE(controller.WeaponCamera->enabled());
    EXPECT_FALSE(sniper.Scope->activeSelf());
  };

  tap(a, KeyCode::Q);
  frames(1);
  EXPECT_TRUE(sniper.IsAiming);
  EXPECT_EQ(controller.ViewCamera->fieldOfView(), 70.0f / 4);
  EXPECT_EQ(controller.Look.Sensitivity, PlayerMovementController::kLookSensitivity / 4);
  EXPECT_TRUE(body.ScopeOverlay->activeSelf());
  EXPECT_FALSE(controller.WeaponCamera->enabled());
  EXPECT_TRUE(sniper.Scope->activeSelf());
  EXPECT_FLOAT_EQ(sniper.ActionAnimator->layerWeight(1), 0.3f * 0.25f);
  EXPECT_EQ(sniper.Spread, 0);
  EXPECT_EQ(sniper.CrosshairScale, 0);
  EXPECT_EQ(sniper.Crosshair->transform().localScale().x, 0);
  frames(3);  // a fixed step brings the spread back
  EXPECT_EQ(sniper.Spread, sniper.MinSpread);
  EXPECT_EQ(sniper.CrosshairScale, sniper.MinSpread / 6);

  tap(a, KeyCode::Q);
  frames(1);
  EXPECT_FALSE(sniper.IsAiming);
  unscoped("un-aimed");

  // A reload ends the aiming at once, before its wait.
  tap(a, KeyCode::Q);
  frames(2);
  ASSERT_TRUE(sniper.IsAiming);
  sniper.Ammo = 1;
  tap(a, KeyCode::R);
  frames(1);
  EXPECT_TRUE(sniper.IsReloading);
  EXPECT_FALSE(sniper.IsAiming);
  unscoped("reloading");
  tap(a, KeyCode::Q);  // nothing while reloading
  frames(1);
  EXPECT_FALSE(sniper.IsAiming);
  frames(static_cast<int>(sniper.ReloadTime / kDt) + 2);

  // Switching away from a gun that is not aiming still un-aims it.
  controller.ViewCamera->setFieldOfView(30);
  controller.WeaponCamera->setEnabled(false);
  switchTo(a, kPistol);
  unscoped("switched away");

  // The pistol aims by its pose.
  Gun& pistol = gun(a, kPistol);
  tap(a, KeyCode::Q);
  frames(1);
  EXPECT_TRUE(pistol.IsAiming);
  EXPECT_TRUE(pistol.PoseAnimator->getBool("Aiming"));
  EXPECT_EQ(controller.ViewCamera->fieldOfView(), 70);
  tap(a, KeyCode::Q);
  frames(1);
  EXPECT_FALSE(pistol.PoseAnimator->getBool("Aiming"));

  // The knife and the launcher do not aim.
  for (int weapon : {kKnife, kLauncher}) {
    switchTo(a, weapon);
    tap(a, KeyCode::Q);
    frames(1);
    EXPECT_FALSE(gun(a, weapon).IsAiming) << weapon;
  }
  EXPECT_EQ(gun(a, kKnife).Spread, 0);
  EXPECT_EQ(gun(a, kKnife).Crosshair->transform().localScale().x, 0) << "the knife's crosshair is scaled to 0";
}

TEST_F(GunTest, FirearmShotIntoTheAirGrowsTheSpreadAndKicksBothViews) {
  Client& a = alone();
  Gun& rifle = gun(a, kRifle);
  steady(rifle);
  standAndAim(a, {0, 0.1f, 0}, {0, 60, 1});
  frames(1);
  NetworkPlayer& body = *localBody(a);
  const engine::Quat headBefore = body.Controller->Look.HeadTargetRotation;
  a.audio->clear();
  fireOnce(a);  // counted; the routine reaches its 0.01 s wait at the end of this frame
  EXPECT_EQ(rifle.AmmoText->text(), "Automatic rifle (29 / 30)");
  EXPECT_NEAR(rifle.Holder->transform().position().z - camera(a).position().z, -0.25f / rifle.FireRate / 5, 1e-4f)
      << "the kick holds until the next follow step";
  EXPECT_EQ(plays(a, "Shot-Rifle"), 1) << "the shooter hears its own shot";
  frames(1);
  EXPECT_FLOAT_EQ(rifle.Spread, rifle.Damage / 20);
  EXPECT_TRUE(rifle.MuzzleFlash->isPlaying());
  EXPECT_FALSE(engine::approximatelyEqual(body.Controller->Look.HeadTargetRotation, headBefore, 0.1f))
      << "the view kicks up";
}

TEST_F(GunTest, LauncherShotLaunchesItsRocketWithoutRayOrViewKick) {
  Client& a = alone();
  switchTo(a, kLauncher);
  Gun& launcher = gun(a, kLauncher);
  standAndAim(a, {-12, 0.1f, 4}, {-12, 1.5f, 12});  // the target wall
  frames(2);
  const engine::Quat headBefore = localBody(a)->Controller->Look.HeadTargetRotation;
  const int points = a.in([] { return NetworkRoom::Instance()->MatchPoints; });
  fireOnce(a);
  frames(2);
  EXPECT_EQ(launcher.Ammo, 0);
  EXPECT_EQ(launcher.Spread, 0);
  EXPECT_TRUE(engine::approximatelyEqual(localBody(a)->Controller->Look.HeadTargetRotation, headBefore, 1e-3f));
  EXPECT_EQ(a.in([] { return NetworkRoom::Instance()->MatchPoints; }), points);
  EXPECT_FALSE(launcher.LoadedRocket->Model->enabled()) << "the rocket has left the launcher";
  Rocket* flying = nullptr;
  a.in([&] {
    for (Rocket* r : a.world.findAll<Rocket>())
      if (r->Launched) flying = r;
  });
  ASSERT_NE(flying, nullptr);
  EXPECT_EQ(flying->gameObject().layer(), Rocket::kLaunchedLayer);
  EXPECT_EQ(flying->transform().parent(), nullptr);
  EXPECT_TRUE(flying->Model->enabled());
  engine::Ref<Rocket> rocket(flying);
  // It strikes the wall, explodes and goes.
  ASSERT_TRUE(until([&] { return !rocket; }));
  EXPECT_EQ(rootsNamed(a, "Explosion"), 1);

  // The empty launcher reloads on the fire key and shows its rocket again.
  frames(60);
  fireOnce(a);
  EXPECT_TRUE(launcher.IsReloading);
  frames(static_cast<int>(launcher.ReloadTime / kDt) + 2);
  EXPECT_TRUE(launcher.LoadedRocket->Model->enabled());
  EXPECT_EQ(launcher.Ammo, 1);
}

TEST_F(GunTest, KnifeStrikesWithinItsReachOnly) {
  Client& a = alone();
  switchTo(a, kKnife);
  Gun& knife = gun(a, kKnife);
  // The target wall's near face is at z = 11.8; the eye stands 1.6 above the body.
  struct Case {
    float distance;
    bool strikes;
  };
  for (Case c : {Case{1.2f, true}, Case{1.45f, true}, Case{1.6f, false}, Case{3, false}}) {
    SCOPED_TRACE(c.distance);
    standAndAim(a, {-12, 0.1f, 11.8f - c.distance}, {-12, 1.7f, 12});
    frames(3);
    standAndAim(a, {-12, 0.1f, 11.8f - c.distance}, {-12, 1.7f, 12});
    a.audio->clear();
    const int impacts = rootsNamed(a, "Impact");
    fireOnce(a);
    EXPECT_EQ(knife.MeleeDelay, knife.BaseMeleeDelay / knife.FireRate);
    EXPECT_EQ(knife.ActionAnimator->speed, knife.FireRate);
    EXPECT_EQ(plays(a, "Shot-Knife"), 1);
    frames(static_cast<int>(knife.MeleeDelay / kDt) + 1);
    EXPECT_EQ(plays(a, "KnifeMiss"), c.strikes ? 1 : 0);
    EXPECT_EQ(rootsNamed(a, "Impact"), impacts + (c.strikes ? 1 : 0));
    EXPECT_EQ(knife.ActionAnimator->speed, c.strikes ? knife.FireRate * 0.2f : knife.FireRate);
    frames(30);
    EXPECT_EQ(knife.ActionAnimator->speed, knife.FireRate);
    EXPECT_EQ(knife.Ammo, 1) << "a blow spends nothing";
  }
}

// A shot from a full magazine followed by a reload quicker than the watch brings the count back
// to the snapshot; the refill counts as a change, so an honest player is not kicked.
TEST_F(GunTest, AmmunitionWatchPassesHonestShotsAndQuickReloads) {
  Client& a = alone();
  Gun& pistol = gun(a, kPistol);
  switchTo(a, kPistol);
  standAndAim(a, {0, 0.1f, 0}, {0, 60, 1});
  fireOnce(a);
  fireOnce(a);
  frames(30);
  EXPECT_FALSE(kicked(a));
  pistol.ReloadTime = 0.05f;
  pistol.Ammo = pistol.MagazineSize;
  frames(30);
  fireOnce(a);
  tap(a, KeyCode::R);
  frames(6);
  EXPECT_EQ(pistol.Ammo, pistol.MagazineSize);
  frames(20);
  EXPECT_FALSE(kicked(a));
  EXPECT_TRUE(pistol.Holder->enabled());
  // A count that a float cannot tell from the next one below.
  pistol.MagazineSize = pistol.Ammo = (1 << 25) + 1;
  frames(30);
  fireOnce(a);
  frames(20);
  EXPECT_FALSE(kicked(a));
  // A switch within the watch stops it unchecked, frozen count or not.
  fireOnce(a);
  pistol.Ammo += 1;
  switchTo(a, kRifle);
  frames(20);
  EXPECT_FALSE(kicked(a));
}

TEST_F(GunTest, CheatChecksKickAndStopEveryGun) {
  enum Fault { kFrozenAmmo, kFrozenTime, kChangedDamage, kChangedMagazine, kChangedRate, kNeverStored };
  for (Fault fault : {kFrozenAmmo, kFrozenTime, kChangedDamage, kChangedMagazine, kChangedRate, kNeverStored}) {
    SCOPED_TRACE(fault);
    // A room of its own for each case: the kick leaves it.
    Client& a = addClient("Cheat" + std::to_string(fault));
    exists_ = false;
    ASSERT_TRUE(enterRoom(a, "cheat " + std::to_string(fault)));
    frames(2);
    Gun& rifle = gun(a, kRifle);
    engine::Ref<WeaponController> holder = rifle.Holder;
    standAndAim(a, {0, 0.1f, 0}, {0, 60, 1});
    if (fault == kFrozenAmmo || fault == kFrozenTime) {
      const double next = rifle.NextFireTime;
      fireOnce(a);
      if (fault == kFrozenAmmo) rifle.Ammo += 1;
      if (fault == kFrozenTime) rifle.NextFireTime = next;
      frames(8);
      EXPECT_FALSE(kicked(a));
      for (int i = 0; i < 8 && !kicked(a); ++i) frames(1);
      EXPECT_TRUE(kicked(a));
      ASSERT_TRUE(holder);
      EXPECT_FALSE(holder->enabled()) << "the view no longer follows the camera";
    } else if (fault == kNeverStored) {
      a.in([&] {
        engine::GameObject& extra = a.world.createObject("Extra", &rifle.Holder->transform());
        extra.setActive(false);
        Gun& g = extra.addComponent<Gun>();
        g.Holder = rifle.Holder;
        extra.setActive(true);
        EXPECT_FALSE(g.enabled());
      });
      EXPECT_TRUE(kicked(a));
      frames(1);
      EXPECT_FALSE(holder) << "the view's controller is destroyed";
    } else {
      Gun& pistol = gun(a, kPistol);
      if (fault == kChangedDamage) pistol.Damage += 1;
      if (fault == kChangedMagazine) pistol.MagazineSize += 1;
      if (fault == kChangedRate) pistol.FireRate = std::nextafter(pistol.FireRate, 0.0f);
      const float spreadBefore = pistol.Spread;
      a.in([&] { switcher(a).SwitchWeapon(kPistol, true); });
      EXPECT_FALSE(pistol.enabled());
      EXPECT_EQ(pistol.Spread, spreadBefore) << "the enable step ends at the kick";
      EXPECT_TRUE(kicked(a));
      frames(1);
      EXPECT_FALSE(holder) << "the view's controller is destroyed";
    }
    // Once a kick is under way no gun fires, reloads or starts a watch.
    if (!a.in([] { return WeaponSwitching::Instance() != nullptr; })) continue;
    a.in([&] { switcher(a).SwitchWeapon(kSniper, true); });
    engine::Ref<Gun> sniper(gun(a, kSniper));
    sniper->Ammo = 3;
    hold(a, KeyCode::E);
    tap(a, KeyCode::R);
    frames(1);
    release(a, KeyCode::E);
    if (!sniper) continue;  // the match has already ended
    EXPECT_EQ(sniper->Ammo, 3);
    EXPECT_FALSE(sniper->IsReloading);
    EXPECT_EQ(sniper->runningRoutines("AmmoWatch"), 0);
  }
}

}  // namespace
}  // namespace game::test

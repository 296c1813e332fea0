// The weapon switcher of a player in a room: the switch order of the 2 key and of relative
// steps, the icon bar after each switch (one set of icons, the current one tinted, scrolled into
// view), taps on icons, the refill on respawn, and the hold mode and model of each weapon.

#include <gtest/gtest.h>

#include <limits>

#include "engine/media/ui/Button.h"
#include "game/match/HandAnimator.h"
#include "game/match/Rocket.h"
#include "game/match/SelectWeaponButton.h"
#include "game/match/WeaponIcon.h"
#include "tests/game/weapons/Arsenal.h"

namespace game::test {
namespace {

using engine::KeyCode;

class SwitchTest : public ArsenalTest {
 protected:
  // Exactly one weapon is on, at the switcher's index, and the bar shows one icon per weapon
  // with that one tinted.
  void expectOn(Client& c, int weapon) {
    WeaponSwitching& s = switcher(c);
    EXPECT_EQ(s.CurrentIndex, weapon);
    for (std::size_t i = 0; i < s.Guns.size(); ++i)
      EXPECT_EQ(s.Guns[i]->gameObject().activeSelf(), static_cast<int>(i) == weapon) << i;
    const auto& icons = s.BarContent->transform().children();
    ASSERT_EQ(icons.size(), s.Guns.size());
    for (std::size_t i = 0; i < icons.size(); ++i) {
      auto* image = icons[i]->gameObject().getComponent<engine::Image>();
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->sprite(), s.Guns[i]->gameObject().getComponent<WeaponIcon>()->Icon) << i;
      const engine::Color want = (static_cast<int>(i) == weapon ? s.SelectedIconColor : s.IconColor).toColor();
      EXPECT_EQ(image->color.a, want.a) << i;
      EXPECT_EQ(image->color.b, want.b) << i;
    }
    const engine::Vec3 at = s.BarContent->transform().localPosition();
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(at.z, 0);
    NetworkPlayer& body = *localBody(c);
    auto& weaponIcon = *s.Guns[static_cast<std::size_t>(weapon)]->gameObject().getComponent<WeaponIcon>();
    EXPECT_EQ(body.weaponIndex(), weaponIcon.ModelIndex);
    auto& hand = *s.Guns[static_cast<std::size_t>(weapon)]->gameObject().getComponent<HandAnimator>();
    EXPECT_EQ(hand.HandsAnimator->getInteger("HoldMode"), hand.HoldMode);
  }
  int switchSounds(Client& c) {
    int n = 0;
    for (const engine::AudioPlay& p : c.audio->log()) n += p.clip == "WeaponSwitch";
    return n;
  }
};

TEST_F(SwitchTest, TheTwoKeyGoesRoundAndTheBarFollows) {
  Client& a = alone();
  EXPECT_GE(switchSounds(a), 1) << "creating the switcher is a switch";
  expectOn(a, kRifle);
  for (int next : {kPistol, kSniper, kKnife, kLauncher, kRifle}) {
    SCOPED_TRACE(next);
    a.audio->clear();
    tap(a, KeyCode::Alpha2);
    frames(2);
    EXPECT_EQ(switchSounds(a), 1);
    expectOn(a, next);
  }
}

TEST_F(SwitchTest, StepsPastEitherEndLandOnTheEndsAndBadIndicesAreIgnored) {
  Client& a = alone();
  WeaponSwitching& s = switcher(a);
  struct Case {
    int from, n;
    bool absolute;
    int to;
  };
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  for (Case c : {Case{2, 1, false, 3}, Case{2, -1, false, 1}, Case{2, 10, false, 0}, Case{2, -10, false, 4},
                 Case{4, 1, false, 0}, Case{0, -1, false, 4}, Case{2, kMax, false, 0}, Case{2, kMin, false, 4},
                 Case{2, 5, true, 2}, Case{2, -1, true, 2}, Case{2, kMax, true, 2}, Case{3, 3, true, 3}}) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.n << " " << c.absolute);
    switchTo(a, c.from);
    frames(1);
    a.audio->clear();
    a.in([&] { s.SwitchWeapon(c.n, c.absolute); });
    frames(2);
    expectOn(a, c.to);
    const bool ignored = c.absolute && (c.n < 0 || c.n >= 5);
    EXPECT_EQ(switchSounds(a), ignored ? 0 : 1);
  }
}

TEST_F(SwitchTest, TwoSwitchesInAFrameLeaveOneBarAndStrayChildrenGo) {
  Client& a = alone();
  WeaponSwitching& s = switcher(a);
  a.in([&] {
    a.world.createObject("Stray", &s.BarContent->transform());
    s.SwitchWeapon(kSniper, true);
    s.SwitchWeapon(1, false);
  });
  frames(2);
  expectOn(a, kKnife);
  for (engine::Transform* t : s.BarContent->transform().children()) EXPECT_NE(t->gameObject().name(), "Stray");
}

TEST_F(SwitchTest, TappingAnIconSelectsItsWeapon) {
  Client& a = alone();
  WeaponSwitching& s = switcher(a);
  // Through the icon's button, as a tap on it clicks it.
  a.in([&] { s.BarContent->transform().child(kSniper)->gameObject().getComponent<engine::Button>()->onClick.invoke(); });
  frames(2);
  expectOn(a, kSniper);
  // The weapon that is on, again: switched off and on, announced again, bar rebuilt.
  localBody(a)->SendWeaponIndex(0);
  a.in([&] { s.BarContent->transform().child(kSniper)->gameObject().getComponent<SelectWeaponButton>()->Select(); });
  frames(2);
  expectOn(a, kSniper);
  // A button whose place is no weapon index does nothing.
  a.audio->clear();
  a.in([&] {
    engine::GameObject& extra = a.world.createObject("Extra", &s.BarContent->transform());
    extra.addComponent<SelectWeaponButton>().Select();
  });
  EXPECT_EQ(switchSounds(a), 0);
  EXPECT_EQ(s.CurrentIndex, kSniper);
}

TEST_F(SwitchTest, RefreshFillsEveryWeaponShowsTheRocketAndSelectsTheFirst) {
  Client& a = alone();
  WeaponSwitching& s = switcher(a);
  Gun& launcher = gun(a, kLauncher);
  switchTo(a, kLauncher);
  standAndAim(a, {0, 0.1f, 0}, {0, 2, 10});
  fireOnce(a);
  frames(3);
  ASSERT_EQ(launcher.Ammo, 0);
  ASSERT_FALSE(launcher.LoadedRocket->Model->enabled());
  for (int weapon : {kRifle, kPistol, kSniper}) gun(a, weapon).Ammo = 1;
  switchTo(a, kKnife);
  a.in([&] { s.RefreshWeapons(); });
  frames(2);
  expectOn(a, kRifle);
  for (auto& g : s.Guns) EXPECT_EQ(g->Ammo, g->MagazineSize) << g->DisplayName;
  EXPECT_TRUE(launcher.LoadedRocket->Model->enabled());
}

}  // namespace
}  // namespace game::test

// The menu's profile view: level rule with its Token bonus, the rewards of the last match, and
// the balance check that wipes a profile whose purchase did not take.

#include <limits>
#include <string>

#include "engine/core/Application.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/audio/AudioSystem.h"
#include "engine/media/render/Camera.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/Slider.h"
#include "game/common/ProfileKeys.h"
#include "game/menu/Menu.h"
#include "game/menu/Ship.h"
#include "game/scenes/MenuProfile.h"
#include "game/scenes/SetupScene.h"
#include "tests/game/menu/MenuFixture.h"

namespace game::test {
namespace {

// Each test writes raw profile keys, loads the menu scene so that its first frame refreshes the
// view, then compares the labels, the experience bar and the stored keys. The stored profile is
// the shared state: a key must be set before the load to be part of that first refresh. Tests with
// a table of cases empty the profile for each case, so nothing carries over. Time passes only when
// a test steps frames, which lets the balance check be stopped just before and just after its
// wait. The two limits serve the cases where a sum would leave the range of an int.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

class Profile : public MenuWorld {
 protected:
  // Finds only an active canvas, so the menu scene has to be loaded first; bar() depends on the
  // same.
  Menu& menu() { return *object(Menu::kCanvasName).getComponent<Menu>(); }
  engine::Slider& bar() { return *menu().ExpBar; }
  // Bypasses the level rule, so a test can store pairs the game would not leave behind, such as
  // level 1 with 2500 experience. The rule is applied by the next load.
  void store(int level, int exp) {
    profile().setInt(keys::kLevel, level);
    profile().setInt(keys::kExperience, exp);
  }
};

TEST_F(Profile, ShowsTheStoredNameIdLevelAndBalances) {
  profile().setString(keys::kNickname, "Alice");
  profile().setString(keys::kPlayerId, "abcdefghijklmnopqrstuvoo");
  store(4, 300);
  profile().setInt(keys::kShards, 75);
  profile().setInt(keys::kTokens, 3);
  load(kMenuScene);
  EXPECT_EQ(text("NameText").text(), "Alice");
  EXPECT_EQ(text("IdText").text(), "abcdefghijklmnopqrstuvoo");
  EXPECT_EQ(text("LevelText").text(), "Level 4");
  EXPECT_EQ(text("ShardsText").text(), "75 Shards");
  EXPECT_EQ(text("TokensText").text(), "3 Tokens");
  // The bar ends at what the next level needs, 100 * level + 1000, so 1400 at level 4.
  EXPECT_EQ(bar().maxValue(), 1400);
  EXPECT_EQ(bar().value(), 300);
  EXPECT_FALSE(shown("RewardsPanel")) << "no points, no offer";
  EXPECT_FALSE(world.app().quitRequested());
  tap("QuitButton");
  EXPECT_TRUE(world.app().quitRequested());
}

// A rise costs 100 * level + 1000 experience. From level 7 with 3500, 1700 leads to level 8 and
// 1800 to level 9, leaving 0. The bonus is a quarter of the level reached, rounded down and paid
// once: 9 / 4 = 2 Tokens, not another 2 for passing level 8.
TEST_F(Profile, TheLevelRuleRisesStepByStepWithOneTokenBonusPerRefresh) {
  struct Case {
    int level, exp, tokens;
    int wantLevel, wantExp, wantTokens;
    // Whether the refresh stores anything. Level 1 with 1100 experience does, though its bonus is
    // 2 / 4 = 0: the Tokens key then exists and holds 0.
    bool writes;
  };
  // At level 123 the need is 13300, and 124 / 4 = 31 joins the 5 Tokens held to make 36. The
  // largest experience pays for 6543 rises from level 1, 2147412600 in all, which leaves 71047. A
  // negative level counts as 0 and needs 1000, so 500 is not enough.
  const Case cases[] = {
      {1, 1099, 0, 1, 1099, 0, false},
      {1, 1100, 0, 2, 0, 0, true},
      {3, 1300, 0, 4, 0, 1, true},
      {1, 2500, 0, 3, 200, 0, true},
      {7, 3500, 0, 9, 0, 2, true},
      {123, 13300, 5, 124, 0, 36, true},
      // Tampered values: the need is made in 64 bits, sums saturate, nothing loops for long.
      {kMax, kMax, 0, kMax, kMax, 0, false},
      {kMin, 500, 0, 0, 500, 0, false},
      {7, 3500, kMax, 9, 0, kMax, true},
      {1, kMax, 0, 6544, 71047, 1636, true},
      {1, -40, 0, 1, -40, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " exp " << c.exp);
    profile().deleteAll();
    store(c.level, c.exp);
    // Left unset when zero, so that the key's presence later tells whether the refresh wrote it.
    if (c.tokens) profile().setInt(keys::kTokens, c.tokens);
    load(kMenuScene);
    EXPECT_EQ(profile().getInt(keys::kExperience), c.wantExp);
    EXPECT_EQ(profile().getInt(keys::kTokens), c.wantTokens);
    EXPECT_EQ(text("LevelText").text(), "Level " + std::to_string(c.wantLevel));
    // Multiplying by 100.0 keeps the expected value in floating point; an int product would
    // overflow at the largest level.
    EXPECT_EQ(bar().maxValue(), static_cast<float>(100.0 * c.wantLevel + 1000));
    // Negative experience shows as an empty bar while the stored -40 stays as it is.
    EXPECT_EQ(bar().value(), static_cast<float>(std::max(c.wantExp, 0)));
    EXPECT_EQ(profile().hasKey(keys::kTokens), c.writes || c.tokens != 0) << "a refresh without a rise writes nothing";
    if (c.writes) EXPECT_EQ(profile().getInt(keys::kLevel), c.wantLevel);
    // Without a rise the stored level stays raw: the smallest int is shown as level 0 but not
    // corrected in the profile.
    if (!c.writes) EXPECT_EQ(profile().getInt(keys::kLevel), c.level);
  }
}

// Points turn into the same amount of experience and an eighth as many Shards, rounded down: 15
// gives 1 and 7 gives 0. Collecting also applies the level rule, so 1200 points at level 1 pay
// 1100 for level 2 and leave 100.
TEST_F(Profile, TheLastMatchsPointsAreOfferedAndCollectedAsExperienceAndShards) {
  struct Case {
    int pp;
    bool offered;
    const char* expText;
    const char* shardsText;
    int wantLevel, wantExp, wantShards;
  };
  const Case cases[] = {
      {15, true, "+15 Exp", "+1 Shards", 1, 15, 1},
      {7, true, "+7 Exp", "+0 Shards", 1, 7, 0},
      {1200, true, "+1200 Exp", "+150 Shards", 2, 100, 150},
      {0, false, "", "", 1, 0, 0},
      {-30, false, "", "", 1, 0, 0},
      {kMax, true, "+2147483647 Exp", "+268435455 Shards", 6544, 71047, 268435455},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pp);
    profile().deleteAll();
    store(1, 0);
    profile().setInt(keys::kMatchPoints, c.pp);
    load(kMenuScene);
    ASSERT_EQ(shown("RewardsPanel"), c.offered);
    if (!c.offered) continue;
    EXPECT_EQ(text("RewardExpText").text(), c.expText);
    EXPECT_EQ(text("RewardShardsText").text(), c.shardsText);
    tap(kCollectButtonName);
    EXPECT_FALSE(shown("RewardsPanel"));
    EXPECT_EQ(profile().getInt(keys::kMatchPoints), 0);
    EXPECT_EQ(profile().getInt(keys::kLevel), c.wantLevel);
    EXPECT_EQ(profile().getInt(keys::kExperience), c.wantExp);
    EXPECT_EQ(profile().getInt(keys::kShards), c.wantShards);
    EXPECT_EQ(text("ShardsText").text(), std::to_string(c.wantShards) + " Shards");
    EXPECT_EQ(text("LevelText").text(), "Level " + std::to_string(c.wantLevel));
  }
  // Collecting on top of the largest experience stays at the largest stored integer.
  profile().deleteAll();
  // 800 points would pass the limit by 795 experience and 99 Shards. No rise uses up the
  // experience, since the need at this level is far above any int.
  store(kMax, kMax - 5);
  profile().setInt(keys::kShards, kMax - 1);
  profile().setInt(keys::kMatchPoints, 800);
  load(kMenuScene);
  tap(kCollectButtonName);
  EXPECT_EQ(profile().getInt(keys::kExperience), kMax);
  EXPECT_EQ(profile().getInt(keys::kShards), kMax);
}

TEST_F(Profile, APurchaseWhoseBalanceChangedKeepsTheProfile) {
  profile().setString(keys::kNickname, "Alice");
  profile().setString(keys::kPlayerId, "id");
  profile().setInt(keys::kTokens, 50);
  load(kMenuScene);
  ASSERT_TRUE(menu().startRoutine("Ae", Menu::kTokensCheck));
  // The balance must move after the routine has started; 50 to 30 stands for a purchase that was
  // saved.
  profile().setInt(keys::kTokens, 30);
  seconds(1);
  EXPECT_EQ(world.activeScene(), kMenuScene);
  EXPECT_EQ(profile().getString(keys::kNickname), "Alice");
  EXPECT_EQ(profile().getInt(keys::kTokens), 30);
}

TEST_F(Profile, ABalanceUnchangedAfterThePurchaseWipesTheProfileAndRestartsAtSetup) {
  struct Case {
    const char* what;
    int currency;
    // The other currency is altered during the wait, which shows that only the balance chosen by
    // the currency argument can save the profile.
    const char* changed;  // a key that changes meanwhile, without saving the purchase
    int sounds;           // 0: no main camera, 1: a camera source without a clip, 2: with one
  };
  const Case cases[] = {
      {"Tokens", Menu::kTokensCheck, keys::kShards.data(), 2},
      {"Shards", 1, keys::kTokens.data(), 2},
      {"no main camera", 1, keys::kTokens.data(), 0},
      {"a silent camera", Menu::kTokensCheck, keys::kShards.data(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile().deleteAll();
    profile().setString(keys::kNickname, "Alice");
    profile().setString(keys::kPlayerId, "id");
    profile().setInt(keys::kTokens, 50);
    profile().setInt(keys::kShards, 900);
    load(kMenuScene);
    engine::Camera* camera = engine::Camera::main(world);
    ASSERT_NE(camera, nullptr);
    // The camera is looked up while still active and only then switched off; the wipe has to
    // finish without it.
    if (c.sounds == 0) camera->gameObject().setActive(false);
    if (c.sounds == 1) camera->getComponent<engine::AudioSource>()->setClip(nullptr);
    auto* audio = world.system<engine::AudioSystem>()->headless();
    // Drops the plays logged while the menu loaded, so the count below covers the check alone.
    audio->clear();

    ASSERT_TRUE(menu().startRoutine("Ae", c.currency));
    profile().setInt(c.changed, 1);
    seconds(Menu::kBalanceCheckSeconds - 0.1);
    EXPECT_EQ(profile().getString(keys::kNickname), "Alice") << "not before the wait is over";
    // The two waits together end about a tenth of a second past the limit, so the wipe falls
    // between the two groups of expectations.
    seconds(0.2);
    EXPECT_FALSE(profile().hasKey(keys::kNickname));
    // This key was written during the wait, so its absence shows that the wipe takes later changes
    // too.
    EXPECT_FALSE(profile().hasKey(c.changed));
    EXPECT_EQ(world.activeScene(), kSetupScene) << "the wipe finished though it took the menu's canvas";
    EXPECT_TRUE(shown(kSetupPanelName)) << "setup asks for a new name";
    int loud = 0;
    // The volume scale tells the wipe's one-shot from other sounds in the log.
    for (const engine::AudioPlay& p : audio->log())
      if (p.oneShot && p.volumeScale == Menu::kWipeVolumeScale) ++loud;
    EXPECT_EQ(loud, c.sounds == 2 ? 1 : 0);
  }
}

TEST_F(Profile, EveryControlOfTheProfileAndShopLiesOnTheScreenAndTakesATapAtItsCentre) {
  profile().setInt(keys::kMatchPoints, 10);
  load(kMenuScene);
  // Only active objects are found by name, so each list is checked while its panel is open.
  auto check = [&](const std::vector<std::string>& names) {
    // Layout has to be current before the corners are read.
    engine::Canvas::forceUpdateCanvases(world);
    const engine::Screen& screen = engine::screen(world);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const auto* rect = object(name).getComponent<engine::RectTransform>();
      ASSERT_NE(rect, nullptr);
      const engine::UiRect r = rect->rect();
      const engine::Vec3 low = rect->transform().transformPoint({r.x, r.y, 0});
      const engine::Vec3 high = rect->transform().transformPoint({r.x + r.width, r.y + r.height, 0});
      EXPECT_TRUE(low.x >= 0 && low.y >= 0 && high.x <= screen.width && high.y <= screen.height);
      const engine::Graphic* hit = engine::UiSystem::of(world).raycast({(low.x + high.x) / 2, (low.y + high.y) / 2});
      ASSERT_NE(hit, nullptr);
      // The hit must be the control's own graphic; a child or a neighbour lying on top at the
      // centre fails here.
      EXPECT_EQ(&hit->gameObject(), &object(name));
    }
  };
  tap("DebugButton");
  check({kShopButtonName, "QuitButton", "DebugButton", "LinkButton", "ItemPrevious", "ItemNext", kCollectButtonName,
         "CubeCountSlider"});
  tap(kShopButtonName);
  check({"SkinShopEntry", "OtherShopEntry", "ShopBackButton"});
  tap("SkinShopEntry");
  check({"PreviousSkinButton", "NextSkinButton", "SkinActionButton", "ShopBackButton"});
  // Opened directly, so the dialog can be checked without choosing a skin or paying.
  world.findAll<Ship>(true).front()->ConfirmDialog->setActive(true);
  check({"ConfirmButton", "CancelButton"});
}

}  // namespace
}  // namespace game::test

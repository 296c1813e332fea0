// The first-run setup in the game's setup scene: a new player types a nickname and confirms it,
// a known player goes on to the menu, and a profile of the older layout is migrated.

#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/ui/InputField.h"
#include "game/common/ProfileKeys.h"
#include "game/menu/FirstTimeSetup.h"
#include "game/scenes/SetupScene.h"
#include "tests/game/menu/MenuFixture.h"

namespace game::test {
namespace {

// Drives the setup scene from a prepared profile and checks which scene follows and which keys
// remain. Loading the scene runs the start-up decision, which reads the profile, migrates old keys
// if needed and shows the name panel when there is no profile; a change to the menu shows after a
// further frame. Some tests therefore look at the keys between the load and that frame. A
// confirmed name takes the other path, through the panel's field and button, and creates the
// nickname, level and id.
class Setup : public MenuWorld {
 protected:
  // Types the name into the panel's field and taps confirm, as a player does.
  void typeAndConfirm(const std::string& name) {
    SetupPlayer player{name};
    // A refused name never leaves the scene, so the loop is bounded; a taken one ends it early,
    // before the player is driven in the menu.
    for (int i = 0; i < 6 && world.activeScene() == kSetupScene; ++i) {
      player.drive(world);
      frames(1);
    }
  }
  std::string stored(std::string_view key) { return profile().getString(key); }
};

// Length is counted in UTF-16 units, not bytes or visible characters. Two accented letters are
// four bytes but two units and are refused; eight smileys are 16 units and pass, and one more
// letter makes 17. Spaces count, so a leading space makes " ab" long enough, but a name of nothing
// except white space is refused.
TEST_F(Setup, ANameOfThreeToSixteenUnitsIsTakenAndAnyOtherIgnored) {
  struct Case {
    std::string typed;
    bool taken;
  };
  const std::string smile = "\xF0\x9F\x98\x80";  // beyond the basic plane: two units
  const Case cases[] = {
      {"abc", true},          {"ab", false},          {std::string(16, 'x'), true}, {std::string(17, 'x'), false},
      {"   ", false},         {" ab", true},          {"\xC3\xA9\xC3\xA9", false},  {"\xC3\xA9\xC3\xA9\xC3\xA9", true},
      {smile + "a", true},    {smile, false},         {smile + smile + smile + smile + smile + smile + smile + smile, true},
      {smile + smile + smile + smile + smile + smile + smile + smile + "a", false},
      {"\xE2\x80\x83\xE2\x80\x83\xE2\x80\x83", false},  // Unicode spaces only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    profile().deleteAll();
    load(kSetupScene);
    ASSERT_TRUE(shown(kSetupPanelName)) << "a player without a profile is asked for a name";
    typeAndConfirm(c.typed);
    // While the field can still be found it must hold the whole typed text, so a long name is
    // refused and not cut to fit. Once the field is gone the comparison holds by itself.
    EXPECT_EQ(world.find(kNameInputName) ? world.find(kNameInputName)->getComponent<engine::InputField>()->text()
                                         : c.typed,
              c.typed);
    frames(1);
    if (c.taken) {
      EXPECT_EQ(world.activeScene(), kMenuScene);
      EXPECT_EQ(stored(keys::kNickname), c.typed) << "stored as typed, spaces included";
      EXPECT_EQ(profile().getInt(keys::kLevel), 1);
      EXPECT_EQ(stored(keys::kPlayerId).size(), 24u);
    } else {
      EXPECT_EQ(world.activeScene(), kSetupScene);
      EXPECT_TRUE(shown(kSetupPanelName)) << "the panel stays open for another try";
      EXPECT_FALSE(profile().hasKey(keys::kNickname));
      EXPECT_FALSE(profile().hasKey(keys::kPlayerId));
    }
  }
}

TEST_F(Setup, EachConfirmedNameGetsAFreshIdOfTheGameAlphabetAndKeepsOtherKeys) {
  std::set<std::string> ids;
  for (int run = 0; run < 2; ++run) {
    profile().deleteAll();
    profile().setInt(keys::kShards, 40);  // left behind by some earlier run
    load(kSetupScene);
    typeAndConfirm("Player" + std::to_string(run));
    const std::string id = stored(keys::kPlayerId);
    ASSERT_EQ(id.size(), 24u) << id;
    // An id is 24 characters long: 22 that vary, then a fixed "oo".
    EXPECT_EQ(id.substr(22), "oo") << id;
    EXPECT_EQ(id.find_first_of("+="), std::string::npos) << id;
    EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789O/"), std::string::npos);
    EXPECT_EQ(profile().getInt(keys::kShards), 40) << "confirming erases nothing";
    ids.insert(id);
  }
  // Two equal ids would collapse into one entry of the set.
  EXPECT_EQ(ids.size(), 2u);
}

// An existing id selects the current layout: the scene changes only if the name has 3 to 16 units,
// and old keys beside it stay untouched. With only an old id, the profile is rebuilt as nickname,
// id and level, other watched keys are dropped, and the menu follows even if the name is empty.
TEST_F(Setup, StartUpSendsAKnownPlayerOnAndMigratesTheOlderLayout) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> strings;
    int scene;
    // The match points set for each case show the difference: they survive an ordinary start but
    // not a migration.
    std::vector<std::string> keysAfter;  // of those below, the ones still held
  };
  const std::vector<std::string> watched = {"n", "id", "lvl", "pp", "token", "shard", "sk", "sK", "Username", "UserID"};
  const Case cases[] = {
      {"id and a name of 16", {{"id", "x"}, {"n", std::string(16, 'n')}}, kMenuScene, {"n", "id", "pp"}},
      {"id and a name of 17", {{"id", "x"}, {"n", std::string(17, 'n')}}, kSetupScene, {"n", "id", "pp"}},
      {"id without a name", {{"id", "x"}}, kSetupScene, {"id", "pp"}},
      {"the older layout", {{"UserID", "old-id"}, {"Username", "Oldie"}, {"sK", "|3"}}, kMenuScene, {"n", "id", "lvl"}},
      {"an old id without a name", {{"UserID", "old-id"}}, kMenuScene, {"n", "id", "lvl"}},
      {"both layouts", {{"id", "x"}, {"n", "Current"}, {"UserID", "old-id"}, {"Username", "Oldie"}},
       kMenuScene, {"n", "id", "pp", "Username", "UserID"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile().deleteAll();
    for (const auto& [key, value] : c.strings) profile().setString(key, value);
    profile().setInt(keys::kMatchPoints, 12);
    // Loads without stepping a frame, unlike load(), because the menu's own start-up could alter
    // the keys checked next.
    world.loadSceneNow(kSetupScene);
    // What start-up left, before the menu runs.
    for (const std::string& key : watched) {
      const bool kept = std::find(c.keysAfter.begin(), c.keysAfter.end(), key) != c.keysAfter.end();
      EXPECT_EQ(profile().hasKey(key), kept) << key;
    }
    // Holds for the 17-unit and the missing name too: they stay on setup, but their id counts as a
    // profile.
    EXPECT_FALSE(shown(kSetupPanelName)) << "start-up shows the panel only to a player without a profile";
    frames(1);
    EXPECT_EQ(world.activeScene(), c.scene);
  }
  // The migrated values, and a later start of a migrated empty name that stays on setup.
  profile().deleteAll();
  profile().setString(keys::kOldUserId, "old-id");
  profile().setString(keys::kOldUsername, "Oldie");
  world.loadSceneNow(kSetupScene);
  EXPECT_EQ(stored(keys::kNickname), "Oldie");
  EXPECT_EQ(stored(keys::kPlayerId), "old-id") << "a migrated profile keeps its id";
  EXPECT_EQ(profile().getInt(keys::kLevel), 1);
  profile().deleteAll();
  profile().setString(keys::kOldUserId, "old-id");
  // The first start migrates the old id with an empty nickname and moves on. The second finds a
  // current id, applies the length check to 0 units and stays.
  load(kSetupScene);
  EXPECT_EQ(world.activeScene(), kMenuScene);
  EXPECT_EQ(stored(keys::kNickname), "");
  load(kSetupScene);
  // One more frame gives a late scene change the chance to show.
  frames(1);
  EXPECT_EQ(world.activeScene(), kSetupScene) << "a later start checks the name's length";
  EXPECT_FALSE(shown(kSetupPanelName));
}

TEST_F(Setup, StartUpSwitchesTheLogOffAndCapsTheFrameRate) {
  // Switched on first, so that finding it off proves the scene did it; TearDown switches it on
  // again for later tests.
  engine::log::setEnabled(true);
  world.loadSceneNow(kSetupScene);
  EXPECT_FALSE(engine::log::enabled());
  EXPECT_EQ(world.targetFrameRate(), FirstTimeSetup::kTargetFrameRate);
  // Pins the number itself, since the line above would follow any change of the constant.
  EXPECT_EQ(FirstTimeSetup::kTargetFrameRate, 120);
}

}  // namespace
}  // namespace game::test

/*
 * Fills the menu's profile view from the stored settings and turns the last match's points into
 * experience and Shards. onStart fills the labels and offers the rewards; CollectRewards pays them
 * out and then calls RefreshLevel, the one place that turns experience into levels and redraws the
 * bar and balances. Progress lives in the settings rather than in fields, so each step must store
 * its values before the next one reads them. Ae runs beside this as a routine that watches one
 * balance after a purchase.
 */
#include "game/menu/Menu.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/core/Methods.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/render/Camera.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/Slider.h"
#include "game/common/ProfileKeys.h"
#include "game/common/ProfileValues.h"
#include "game/menu/FirstTimeSetup.h"
#include "game/menu/Levels.h"
#include "game/menu/Ship.h"

namespace game {

namespace {

// A label that is not bound is skipped, so a menu without one of these texts still works.
void show(const engine::Ref<engine::Text>& label, std::string text) {
  if (label) label->setText(std::move(text));
}

}  // namespace

void Menu::onStart() {
  engine::Settings& profile = world().settings();
  show(NameText, storedNickname(profile).value_or(std::string()));
  show(IdText, profile.getString(keys::kPlayerId));
  if (Shop) Shop->ApplySelectedSkin();
  RefreshLevel();
  const int points = profile.getInt(keys::kMatchPoints, 0);
  // The points stay stored until CollectRewards zeroes them, so the offer comes back at each start
  // of the menu until it is taken. 20 points offer 20 Exp and, by integer division, 2 Shards.
  if (points >= 1) {
    if (RewardsPanel) RewardsPanel->setActive(true);
    show(RewardExpText, "+" + std::to_string(points) + " Exp");
    show(RewardShardsText, "+" + std::to_string(points / 8) + " Shards");
  }
}

void Menu::RefreshLevel() {
  engine::Settings& profile = world().settings();
  // riseLevels spends the experience as it climbs: level 0 with 2500 pays 1000, then 1100, and
  // ends at level 2 with 400 left.
  const LevelOutcome outcome = riseLevels(profile.getInt(keys::kLevel, 0), profile.getInt(keys::kExperience, 0));
  // The bonus is a quarter of the level reached, rounded down: reaching level 9 adds 2 Tokens,
  // reaching level 3 adds none.
  if (outcome.rose) {
    // One bonus for the whole refresh, however many levels it gained.
    profile.setInt(keys::kTokens, saturated(std::int64_t{profile.getInt(keys::kTokens, 0)} + outcome.level / 4));
    // Level and remainder are stored together; with the level alone, the same experience would
    // raise it again at the next refresh.
    profile.setInt(keys::kLevel, outcome.level);
    profile.setInt(keys::kExperience, outcome.experience);
  }
  if (ExpBar) {
    ExpBar->setMinValue(0);
    // The bar spans the need of the current level: at level 2 it ends at 1200, so 400 experience
    // fills a third of it.
    ExpBar->setMaxValue(static_cast<float>(levelNeed(outcome.level)));
    ExpBar->setValue(static_cast<float>(outcome.experience));
  }
  show(LevelText, "Level " + std::to_string(outcome.level));
  show(ShardsText, std::to_string(profile.getInt(keys::kShards, 0)) + " Shards");
  show(TokensText, std::to_string(profile.getInt(keys::kTokens, 0)) + " Tokens");
}

void Menu::CollectRewards() {
  engine::Settings& profile = world().settings();
  // Held in 64 bits so that the sums below cannot wrap before they are saturated.
  const std::int64_t points = profile.getInt(keys::kMatchPoints, 0);
  const std::int64_t experience = profile.getInt(keys::kExperience, 0) + points;
  profile.setInt(keys::kExperience, saturated(experience < 0 ? 0 : experience));
  profile.setInt(keys::kShards, saturated(profile.getInt(keys::kShards, 0) + points / 8));
  // Zeroed so that a second call pays nothing more.
  profile.setInt(keys::kMatchPoints, 0);
  if (RewardsPanel) RewardsPanel->setActive(false);
  // Comes last because it reads the experience and Shards just stored.
  RefreshLevel();
}

void Menu::Quit() { world().app().quit(); }

// Runs up to the wait with the balance as it is at the start, and keeps key and value across the
// wait. Any difference afterwards, up or down, counts as a purchase that took.
engine::Routine Menu::Ae(int currency) {
  const std::string key(currency == kTokensCheck ? keys::kTokens : keys::kShards);
  engine::Settings& profile = world().settings();
  const int seen = profile.getInt(key, 0);
  co_await engine::wait::seconds(kBalanceCheckSeconds);
  if (profile.getInt(key, 0) != seen) co_return;
  // The purchase did not take: the profile is treated as tampered with and starts again.
  profile.deleteAll();
  // The sound is optional: without a main camera, an audio source or a clip the reset goes on
  // silently.
  if (engine::Camera* camera = engine::Camera::main(world()))
    if (auto* source = camera->getComponent<engine::AudioSource>(); source && source->clip())
      source->playOneShot(source->clip(), kWipeVolumeScale);
  // The canvas goes at the end of the frame, so this routine (on the canvas) still finishes.
  if (engine::GameObject* canvas = world().find(kCanvasName)) world().destroy(*canvas);
  profile.deleteAll();
  world().loadScene(kSetupSceneIndex);
}

// The shop starts the balance check by the string "Ae", so that entry must keep its name.
const engine::MethodTable* Menu::methods() const {
  static const engine::MethodTable table = engine::MethodTable()
                                               .add("CollectRewards", &Menu::CollectRewards)
                                               .add("Quit", &Menu::Quit)
                                               .addRoutine("Ae", &Menu::Ae);
  return &table;
}

}  // namespace game

/*
 * Sorts the stored profile at creation: one with a player id goes on to the menu if its name fits,
 * one of the older layout is rewritten first, and one with neither id opens the setup panel.
 * ConfirmName, also callable by name, completes that last case. Both writing paths store nickname,
 * id and level 1 before loading the menu.
 */
#include "game/menu/FirstTimeSetup.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/media/ui/InputField.h"
#include "game/common/ProfileKeys.h"
#include "game/common/ProfileValues.h"
#include "game/rooms/ChatText.h"

namespace game {

namespace {

// Length is counted in UTF-16 units, so a character beyond the basic plane, such as most emoji,
// counts as two.
bool nameLengthFits(std::string_view name) {
  const std::size_t n = utf16Length(name);
  return n >= FirstTimeSetup::kMinNameLength && n <= FirstTimeSetup::kMaxNameLength;
}

}  // namespace

std::string newPlayerId() {
  const auto guid = engine::newGuid();
  // Sixteen bytes encode to 24 characters ending in two "=", so each id ends in "oo".
  std::string id = engine::base64Encode(guid);
  std::replace(id.begin(), id.end(), '=', 'o');
  std::replace(id.begin(), id.end(), '+', 'O');
  return id;
}

void FirstTimeSetup::onCreate() {
  engine::log::setEnabled(false);
  world().setTargetFrameRate(kTargetFrameRate);
  engine::Settings& profile = world().settings();
  if (profile.hasKey(keys::kPlayerId)) {
    // A stored name of the wrong length (or of another kind) leaves the player here, as the
    // stored profile is not one that setup makes.
    if (nameLengthFits(storedNickname(profile).value_or(std::string()))) world().loadScene(kMenuSceneIndex);
    return;
  }
  if (profile.hasKey(keys::kOldUserId)) {
    // Both old values are read before deleteAll, which would erase them.
    const std::string name = profile.getString(keys::kOldUsername);
    const std::string id = profile.getString(keys::kOldUserId);
    profile.deleteAll();
    profile.setString(keys::kNickname, name);
    profile.setString(keys::kPlayerId, id);
    profile.setInt(keys::kLevel, 1);
    world().loadScene(kMenuSceneIndex);
    return;
  }
  if (SetupPanel) SetupPanel->setActive(true);
}

void FirstTimeSetup::ConfirmName() {
  if (!NameInput) return;
  const std::string name = NameInput->text();
  // Three spaces would pass the length test, so blank names are turned away separately.
  if (isBlank(name)) return;
  if (!nameLengthFits(name)) return;
  engine::Settings& profile = world().settings();
  profile.setString(keys::kNickname, name);
  PlayerId = newPlayerId();
  // Storing this key makes the next start take the known-player branch of onCreate.
  profile.setString(keys::kPlayerId, PlayerId);
  profile.setInt(keys::kLevel, 1);
  if (SetupPanel) SetupPanel->setActive(false);
  world().loadScene(kMenuSceneIndex);
}

const engine::MethodTable* FirstTimeSetup::methods() const {
  static const engine::MethodTable table = engine::MethodTable().add("ConfirmName", &FirstTimeSetup::ConfirmName);
  return &table;
}

}  // namespace game

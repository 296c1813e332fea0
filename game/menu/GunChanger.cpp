#include "game/menu/GunChanger.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"

namespace game {

void GunChanger::onStart() {
  engine::Settings& profile = world().settings();
  const std::string stored = profile.hasKey(Key) ? profile.getString(Key) : DefaultName;
  engine::log::info(stored);
  for (auto& item : Items) {
    // An entry whose object is gone counts as passed but is never shown.
    const bool match = item && item->name() == stored;
    if (match) Found = true;
    if (item) item->setActive(match);
    if (!Found) ++Position;
  }
}

void GunChanger::showPosition() {
  // Compared by identity: every entry that is the chosen object shows it and stores its name.
  engine::GameObject* chosen = Items[static_cast<std::size_t>(Position)].get();
  for (auto& item : Items) {
    if (!item) continue;
    item->setActive(item.get() == chosen);
    if (chosen && item.get() == chosen) world().settings().setString(Key, chosen->name());
  }
}

void GunChanger::SelectPrevious() {
  // Signed throughout: with an empty list the last index is -1, not a huge number.
  if (Position <= 0 || Items.empty()) return;
  Position = std::min(Position, static_cast<int>(Items.size())) - 1;
  showPosition();
}

void GunChanger::SelectNext() {
  if (Position >= static_cast<int>(Items.size()) - 1) return;
  ++Position;
  showPosition();
}

const engine::MethodTable* GunChanger::methods() const {
  static const engine::MethodTable table = engine::MethodTable()
                                               .add("SelectPrevious", &GunChanger::SelectPrevious)
                                               .add("SelectNext", &GunChanger::SelectNext);
  return &table;
}

}  // namespace game

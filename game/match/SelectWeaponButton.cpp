/*
 * Maps a tap to a weapon switch, so the icons must stand in the order of the weapon indices: the
 * third icon selects 2. Without a switcher the tap does nothing.
 */
#include "game/match/SelectWeaponButton.h"

#include "engine/core/Methods.h"
#include "engine/core/Transform.h"
#include "game/match/WeaponSwitching.h"

namespace game {

const engine::MethodTable* SelectWeaponButton::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("Select", &SelectWeaponButton::Select);
    return t;
  }();
  return &table;
}

void SelectWeaponButton::Select() {
  if (WeaponSwitching* switcher = WeaponSwitching::Instance()) switcher->SwitchWeapon(transform().siblingIndex(), true);
}

}  // namespace game

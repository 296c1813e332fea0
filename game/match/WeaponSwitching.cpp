#include "game/match/WeaponSwitching.h"

namespace game {

void WeaponSwitching::onCreate() { *instance_ = this; }

void WeaponSwitching::RefreshWeapons() {}

}  // namespace game

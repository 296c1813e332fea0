/*
 * Each enable starts a routine that sends ModelIndex through the local player, if there is one, at
 * the end of the frame.
 */
#include "game/match/WeaponIcon.h"

#include "game/match/NetworkPlayer.h"

namespace game {

void WeaponIcon::onEnable() { startRoutine("WeaponIconNotify", WeaponIconNotifyRoutine()); }

engine::Routine WeaponIcon::WeaponIconNotifyRoutine() {
  co_await engine::wait::endOfFrame();
  if (NetworkPlayer* local = NetworkPlayer::Local()) local->SendWeaponIndex(ModelIndex);
}

}  // namespace game

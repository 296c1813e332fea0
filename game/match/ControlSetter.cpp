/*
 * Asks the local body, if any, to show set SetIndex.
 */
#include "game/match/ControlSetter.h"

#include "game/match/NetworkPlayer.h"

namespace game {

void ControlSetter::onEnable() {
  if (NetworkPlayer* body = NetworkPlayer::Local()) body->ShowOnly(SetIndex);
}

}  // namespace game

/*
 * Plays clips as one-shots; without a Source the call does nothing.
 */
#include "game/match/Pleu.h"

namespace game {

void Pleu::go(std::shared_ptr<const engine::AudioClip> clip) {
  if (Source) Source->playOneShot(std::move(clip), kVolumeScale);
}

}  // namespace game

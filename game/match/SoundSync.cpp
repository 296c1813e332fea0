/*
 * Selects a shot clip in one remote call, b, and plays it in another, a, at a random pitch; shots
 * repeat the last selected clip.
 */
#include "game/match/SoundSync.h"

#include "engine/core/Methods.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

namespace game {

const engine::MethodTable* SoundSync::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    // Only the weapon's owner selects and fires its shots.
    t.add("b", &SoundSync::b, engine::kRemote | engine::kOwnerOnly);
    t.add("a", &SoundSync::a, engine::kRemote | engine::kOwnerOnly);
    return t;
  }();
  return &table;
}

void SoundSync::b(int i) {
  // An index outside the list keeps the previous clip; with three clips, 0 to 2 pass.
  if (i < 0 || i >= static_cast<int>(ShotClips.size())) return;
  ShotClip = ShotClips[static_cast<std::size_t>(i)];
}

void SoundSync::a() {
  if (!Source) return;
  // The pitch belongs to the source, so it is set before playing.
  Source->setPitch(world().random().range(kMinPitch, kMaxPitch));
  if (ShotClip) Source->playOneShot(ShotClip, 1);
}

}  // namespace game

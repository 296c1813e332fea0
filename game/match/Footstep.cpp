/*
 * Keeps the clips of the last announced surface and plays one at random per step. The remote
 * a(int) fills StepClips from the match manager's table, and the a() invoked by name reads it.
 */
#include "game/match/Footstep.h"

#include "engine/core/Methods.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/match/GameManager.h"

namespace game {

const engine::MethodTable* Footstep::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    // Only the body's owner announces its ground; a call forged by another player does nothing.
    t.add("a", static_cast<void (Footstep::*)(int)>(&Footstep::a), engine::kRemote | engine::kOwnerOnly);
    // Both overloads share the name "a"; the casts pick the function, and the flags separate
    // remote calls from calls by name.
    t.add("a", static_cast<void (Footstep::*)()>(&Footstep::a), engine::kByName);
    return t;
  }();
  return &table;
}

const Footstep::Clips* Footstep::ClipSet(int surface) {
  GameManager* manager = GameManager::Instance();
  if (!manager || surface < 0 || surface >= static_cast<int>(manager->FootstepSets.size())) return nullptr;
  return &manager->FootstepSets[static_cast<std::size_t>(surface)].Clips;
}

void Footstep::PlayRandom(engine::AudioSource* source, const Clips& clips, engine::Random& random) {
  if (!source || clips.empty()) return;
  const int index = random.range(0, static_cast<int>(clips.size()));
  source->playOneShot(clips[static_cast<std::size_t>(index)], 1);
}

void Footstep::a(int surface) {
  // An unknown surface keeps the previous clips, so steps go on sounding as before.
  if (const Clips* set = ClipSet(surface)) StepClips = *set;
}

void Footstep::a() {
  if (!enabled()) return;
  PlayRandom(Source.get(), StepClips, world().random());
}

}  // namespace game

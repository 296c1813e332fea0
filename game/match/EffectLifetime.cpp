/*
 * Schedules its object's destruction at start; negative Seconds count as zero.
 */
#include "game/match/EffectLifetime.h"

#include "engine/core/World.h"

namespace game {

void EffectLifetime::onStart() { world().destroy(gameObject(), Seconds > 0 ? Seconds : 0); }

}  // namespace game

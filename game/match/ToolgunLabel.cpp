/*
 * DestroySelf removes the whole game object, not just this component.
 */
#include "game/match/ToolgunLabel.h"

#include "engine/core/World.h"

namespace game {

void ToolgunLabel::SetLabel(const std::string&) {}

void ToolgunLabel::DestroySelf() { world().destroy(gameObject()); }

}  // namespace game

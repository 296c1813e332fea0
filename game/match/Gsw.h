#pragma once
// Marks a hit effect that lives under a player body: every object inside the body's hierarchy
// that carries one is destroyed when the body is revived, so effects never pile up on a body.

#include "engine/core/Component.h"

namespace game {

class Gsw : public engine::Component {};

}  // namespace game

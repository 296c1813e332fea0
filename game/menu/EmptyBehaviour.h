#pragma once
// A component without behaviour, for scene objects to carry.

#include "engine/core/Component.h"

namespace game {

class EmptyBehaviour : public engine::Component {};

}  // namespace game

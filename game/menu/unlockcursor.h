#pragma once
// A component without behaviour, for scene objects to carry.

#include "engine/core/Component.h"

namespace game {

class unlockcursor : public engine::Component {};

}  // namespace game

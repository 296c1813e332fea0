#pragma once
// The player template's weapon view: the owner's arsenal, its switcher and its icon bar.

#include "engine/core/World.h"

namespace game {

class NetworkPlayer;

void addPlayerWeapons(engine::World& world, engine::GameObject& root, NetworkPlayer& body);

}  // namespace game

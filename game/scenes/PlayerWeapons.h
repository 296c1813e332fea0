#pragma once
// The player template's weapon view: the owner's arsenal, its switcher and its icon bar.

#include "engine/core/World.h"

namespace game {

class NetworkPlayer;

// The layer of the body capsules: shots pass it to reach the limbs inside, and the scene lets
// launched rockets pass it.
inline constexpr int kBodyLayer = 10;

void addPlayerWeapons(engine::World& world, engine::GameObject& root, NetworkPlayer& body);

}  // namespace game

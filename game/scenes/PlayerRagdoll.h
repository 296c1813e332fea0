#pragma once
// The player template's ragdoll: the limbs' rigid bodies, colliders and joints.

#include "engine/core/World.h"

namespace game {

class NetworkPlayer;

void addPlayerRagdoll(engine::World& world, engine::GameObject& root, NetworkPlayer& body);

}  // namespace game

#pragma once
// The selected region of the multiplayer service, 0 to 6; 0 when a client starts. Each world
// (client) has its own.

namespace game {

int& CloudRegion();

}  // namespace game

#pragma once
// The game's scenes by build index and its templates by name.

#include "engine/core/Catalog.h"

namespace game {

inline constexpr int kSetupScene = 0;  // the game starts here
inline constexpr int kMenuScene = 1;
inline constexpr int kArenaScene = 2;

// Every scene and template of the game, built once per process and shared by its worlds.
const engine::Catalog& gameCatalog();

}  // namespace game

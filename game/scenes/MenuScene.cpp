#include "game/scenes/MenuScene.h"

#include "engine/core/World.h"

namespace game {

void buildMenuScene(engine::World& world) { world.createObject("Menu"); }

}  // namespace game

#include "game/scenes/MenuScene.h"

#include "engine/core/World.h"
#include "game/scenes/MenuLobby.h"

namespace game {

void buildMenuScene(engine::World& world) {
  world.createObject("Menu");
  buildMenuLobby(world);
}

}  // namespace game

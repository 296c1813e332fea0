/*
 * Fills a world with the menu: a bare "Menu" object, the room manager with the menu's and the
 * arena's scene indices, then the lobby and the profile.
 */
#include "game/scenes/MenuScene.h"

#include "engine/core/World.h"
#include "game/rooms/NetworkRoom.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/MenuLobby.h"
#include "game/scenes/MenuProfile.h"

namespace game {

void buildMenuScene(engine::World& world) {
  world.createObject("Menu");
  engine::GameObject& room = world.createObject("NetworkRoom");
  auto& manager = room.addComponent<NetworkRoom>();
  manager.MenuSceneIndex = kMenuScene;
  manager.GameSceneIndex = kArenaScene;
  buildMenuLobby(world);
  buildMenuProfile(world);
}

}  // namespace game

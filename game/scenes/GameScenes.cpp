#include "game/scenes/GameScenes.h"

#include "game/scenes/MenuScene.h"

namespace game {

const engine::Catalog& gameCatalog() {
  static const engine::Catalog catalog = [] {
    engine::Catalog c;
    c.addScene(kMenuScene, "Menu", &buildMenuScene);
    return c;
  }();
  return catalog;
}

}  // namespace game

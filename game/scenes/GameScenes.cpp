/*
 * Ties each build index and template name to the function that builds it; the catalog is filled on
 * first use, and calling a builder is left to the catalog's user.
 */
#include "game/scenes/GameScenes.h"

#include "game/scenes/ArenaScene.h"
#include "game/scenes/MenuScene.h"
#include "game/scenes/PlayerTemplate.h"
#include "game/scenes/SetupScene.h"

namespace game {

const engine::Catalog& gameCatalog() {
  static const engine::Catalog catalog = [] {
    engine::Catalog c;
    c.addScene(kSetupScene, "Setup", &buildSetupScene);
    c.addScene(kMenuScene, "Menu", &buildMenuScene);
    c.addScene(kArenaScene, "Arena", &buildArenaScene);
    c.addTemplate(kPlayerTemplateName, &buildPlayerTemplate);
    return c;
  }();
  return catalog;
}

}  // namespace game

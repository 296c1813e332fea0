/*
 * Declares the one call that fills a world with the menu.
 */
#pragma once

namespace engine {
class World;
}

namespace game {

void buildMenuScene(engine::World& world);

}  // namespace game

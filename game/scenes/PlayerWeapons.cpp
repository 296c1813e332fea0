#include "game/scenes/PlayerWeapons.h"

namespace game {

void addPlayerWeapons(engine::World&, engine::GameObject&, NetworkPlayer&) {}

}  // namespace game

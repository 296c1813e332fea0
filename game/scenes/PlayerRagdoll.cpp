#include "game/scenes/PlayerRagdoll.h"

namespace game {

void addPlayerRagdoll(engine::World&, engine::GameObject&, NetworkPlayer&) {}

}  // namespace game

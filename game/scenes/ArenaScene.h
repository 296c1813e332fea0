#pragma once

namespace engine {
class World;
}

namespace game {

// View id of the chat's scene view in every game scene.
inline constexpr int kChatViewId = 1;

// A small arena: floor, walls, a ramp and cover on tagged ground, spawn points, the match
// manager, the leaving overlay and the chat.
void buildArenaScene(engine::World& world);

}  // namespace game

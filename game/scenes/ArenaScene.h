#pragma once

namespace engine {
class World;
}

namespace game {

// View id of the chat's scene view in every game scene.
inline constexpr int kChatViewId = 1;

// Tops of the arena's two ledges: a fall from the high ledge hurts, one from the tower kills.
inline constexpr float kHighLedgeTop = 8.0f;
inline constexpr float kKillLedgeTop = 18.0f;

// A small arena: floor, walls, a ramp, two ledges and cover on tagged ground, spawn points, the match
// manager, the leaving overlay and the chat.
void buildArenaScene(engine::World& world);

}  // namespace game

#pragma once
// The networked player template "PP".

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

inline constexpr const char* kPlayerTemplateName = "PP";

engine::GameObject& buildPlayerTemplate(engine::World& world);

}  // namespace game

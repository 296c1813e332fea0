#pragma once
// The blood marks and the blood spray, with their textures made in code.

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace game {

// An inactive blood decal template tagged "Blood": copies of it grow under later drips.
engine::GameObject& buildBloodDecalTemplate(engine::World& world, engine::Transform* parent);
// An inactive blood spray template: its particles leave decals where they land, and it removes
// itself when it is done; it carries the marker that a body's revive clears.
engine::GameObject& buildBloodEffectTemplate(engine::World& world, engine::Transform* parent);

}  // namespace game

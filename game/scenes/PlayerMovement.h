#pragma once
// The first-person movement of the player template "PP": the movement controller on the body,
// its look on the view, the head bob on the camera, the step sounds, and animators that take
// the controller's parameters. Built after the rest of the template.

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

class NetworkPlayer;

// Layers that the body's ground checks and steps see: all but the owner's own limbs and
// launched rockets.
unsigned playerGroundMask();

void addPlayerMovement(engine::World& world, engine::GameObject& root, NetworkPlayer& body);

}  // namespace game

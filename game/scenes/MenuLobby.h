#pragma once
// The lobby part of the menu scene: the connecting overlay, play button, player and ping texts,
// region buttons, searching panel, server list, nickname field, info panel, community button
// and update panel, with the lobby and the update checker that drive them.

namespace engine {
class Button;
class Component;
class World;
}

namespace game {

// Names of the scene's objects that code and tests look up.
inline constexpr const char* kServerListName = "ServerList";
inline constexpr const char* kLobbyCanvasName = "LobbyCanvas";

void buildMenuLobby(engine::World& world);

// The button of the server list's first entry in the world's menu, or null.
engine::Button* firstServerEntry(engine::World& world);
// Presses and releases the pointer over a UI element's centre, as a player's tap would; the
// press reaches the element in the world's next frame. False when the element has no rectangle.
bool tapElement(engine::World& world, const engine::Component& element);
bool tapButton(engine::World& world, const engine::Button& button);
// Taps the first server-list entry; false when there is none.
bool pressFirstServerEntry(engine::World& world);

}  // namespace game

#pragma once
// The setup scene (build index 0), where the game starts: the first-run setup with its nickname
// panel.

#include <string>
#include <utility>

namespace engine {
class World;
}

namespace game {

// Names of the scene's objects that code and tests look up.
inline constexpr const char* kSetupPanelName = "SetupPanel";
inline constexpr const char* kNameInputName = "NameInput";
inline constexpr const char* kConfirmNameButtonName = "ConfirmNameButton";

void buildSetupScene(engine::World& world);

// Plays the nickname panel as a new player would, one step a frame: taps the name field, types
// the name, taps confirm. Does nothing while the panel is not shown.
class SetupPlayer {
 public:
  SetupPlayer() = default;
  explicit SetupPlayer(std::string playerName) : name(std::move(playerName)) {}

  std::string name;

  // Queues the next step; it reaches the scene in the world's next frame.
  void drive(engine::World& world);

 private:
  bool typed_ = false;
};

}  // namespace game

#pragma once
// The one component of the setup scene: prepares the process, then sends a known player on to
// the menu, migrates a profile of the older layout, or asks a new player for a nickname.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class InputField;
class MethodTable;
}  // namespace engine

namespace game {

// The build indices of the setup scene, where the application starts, and of the menu.
inline constexpr int kSetupSceneIndex = 0;
inline constexpr int kMenuSceneIndex = 1;

class FirstTimeSetup : public engine::Component {
 public:
  static constexpr int kTargetFrameRate = 120;
  static constexpr std::size_t kMinNameLength = 3;
  static constexpr std::size_t kMaxNameLength = 16;

  engine::Ref<engine::InputField> NameInput;
  engine::Ref<engine::GameObject> SetupPanel;
  std::string PlayerId;

  void onCreate() override;
  void ConfirmName();

  const engine::MethodTable* methods() const override;
};

// A fresh player id: the Base64 of a new GUID's 16 bytes, "=" written as "o" and "+" as "O".
std::string newPlayerId();

}  // namespace game

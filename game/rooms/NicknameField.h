#pragma once
// Mirrors the menu's nickname input in the profile under "Nickname". The network nickname never
// comes from this key.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class InputField;
class MethodTable;
}  // namespace engine

namespace game {

class NicknameField : public engine::Component {
 public:
  engine::Ref<engine::InputField> NicknameInput;

  void onCreate() override;
  void SaveNickname();

  const engine::MethodTable* methods() const override;
};

}  // namespace game

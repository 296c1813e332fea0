#include "game/rooms/NicknameField.h"

#include "engine/core/Methods.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/media/ui/InputField.h"
#include "game/common/ProfileKeys.h"

namespace game {

void NicknameField::onCreate() {
  // The field cleans what it is given, so a broken stored value shows as clean text.
  if (NicknameInput) NicknameInput->setText(world().settings().getString(keys::kNicknameField));
}

void NicknameField::SaveNickname() {
  if (NicknameInput) world().settings().setString(keys::kNicknameField, NicknameInput->text());
}

const engine::MethodTable* NicknameField::methods() const {
  static const engine::MethodTable table =
      engine::MethodTable().add("SaveNickname", &NicknameField::SaveNickname);
  return &table;
}

}  // namespace game

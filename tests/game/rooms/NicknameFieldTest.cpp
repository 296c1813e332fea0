// The menu's nickname field mirrors its text in the profile under "Nickname".

#include <gtest/gtest.h>

#include "engine/core/Methods.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/media/ui/InputField.h"
#include "game/rooms/NicknameField.h"

namespace game::test {
namespace {

// A menu cut down to one object that holds both the input and the field under test. The scope
// member stays open as long as the struct lives.
struct Menu {
  explicit Menu(engine::World& world) : scope(world) {
    world.beginBatch();
    auto& o = world.createObject("Nickname");
    input = &o.addComponent<engine::InputField>();
    field = &o.addComponent<NicknameField>();
    field->NicknameInput = input;
    // The handler is bound by its name, so renaming SaveNickname means changing this string too.
    // The wiring is done before the batch ends.
    input->onEndEdit.addCall(*field, "SaveNickname", {});
    world.endBatch();
  }
  engine::WorldScope scope;
  engine::InputField* input;
  NicknameField* field;
};

TEST(NicknameField, ShowsTheStoredTextAndSavesEdits) {
  struct Case {
    const char* stored;  // null: never saved
    const char* shown;
  } cases[] = {{nullptr, ""}, {"Sniper", "Sniper"}, {"", ""}, {"bad\x01name\xff", "badname"}};
  // Each case has its own world, so no stored name carries over.
  for (const Case& k : cases) {
    engine::World world;
    if (k.stored) world.settings().setString("Nickname", k.stored);
    Menu menu(world);
    EXPECT_EQ(menu.input->text(), k.shown);
    if (k.stored) {
      // For the last case the field shows "badname" while the profile keeps the unprintable
      // characters.
      EXPECT_EQ(world.settings().getString("Nickname"), k.stored) << "showing it changes nothing stored";
    }
  }
  engine::World world;
  Menu menu(world);
  menu.input->setText("Medic");
  // Setting the text from code is followed by the end-of-edit event by hand, which is what
  // triggers the save.
  menu.input->onEndEdit.invoke(menu.input->text());
  EXPECT_EQ(world.settings().getString("Nickname"), "Medic");
  EXPECT_FALSE(world.settings().hasKey("n")) << "the network nickname's key is not this one";
}

}  // namespace
}  // namespace game::test

/*
 * Builds the nickname panel and plays it through simulated input. The objects are named with the
 * header's constants, and SetupPlayer looks them up by those names on each call, keeping no
 * pointers between frames. The typed text goes into the input field, which FirstTimeSetup holds a
 * reference to, and the confirm button calls that component.
 */
#include "game/scenes/SetupScene.h"

#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/InputField.h"
#include "game/menu/FirstTimeSetup.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/MenuLobby.h"
#include "game/scenes/UiBuilder.h"

namespace game {

namespace {
// Longer than any accepted name, so that setup itself turns a long name down instead of the
// field cutting it to a length that would pass.
constexpr int kNameFieldLimit = 32;
}  // namespace

void buildSetupScene(engine::World& world) {
  UiBuilder ui(world);
  const engine::Vec2 center{0.5f, 0.5f}, top{0.5f, 1}, bottom{0.5f, 0};

  engine::GameObject& canvas = world.createObject("SetupCanvas");
  canvas.addComponent<engine::RectTransform>();
  canvas.addComponent<engine::Canvas>();

  engine::GameObject& panel = ui.element(kSetupPanelName, &canvas, center, {440, 220}, {0, 0});
  panel.addComponent<engine::Image>().color = engine::Color{0.1f, 0.1f, 0.15f, 0.95f};
  ui.label("SetupTitle", &panel, top, {420, 40}, {0, -30}, "Choose a nickname (3 to 16 characters)");

  engine::GameObject& field = ui.element(kNameInputName, &panel, center, {320, 40}, {0, 10});
  field.addComponent<engine::Image>().color = engine::Color{1, 1, 1, 0.9f};
  auto& input = field.addComponent<engine::InputField>();
  input.setCharacterLimit(kNameFieldLimit);
  input.textComponent = &ui.label("NameInputText", &field, center, {310, 34}, {0, 0}, "");

  auto& setup = world.createObject("FirstTimeSetup").addComponent<FirstTimeSetup>();
  setup.NameInput = &input;
  setup.SetupPanel = &panel;
  // The click is bound by method name, so the string must stay equal to the one the setup
  // component registers.
  ui.button(kConfirmNameButtonName, &panel, bottom, {200, 48}, {0, 40}, "Confirm").onClick.addCall(setup, "ConfirmName");
  panel.setActive(false);
}

void SetupPlayer::drive(engine::World& world) {
  if (world.activeScene() != kSetupScene || !world.find(kSetupPanelName)) return;
  engine::GameObject* field = world.find(kNameInputName);
  auto* input = field ? field->getComponent<engine::InputField>() : nullptr;
  if (!input) return;
  // One branch runs per call: an unfocused field is tapped, the first call with focus types the
  // name, later ones tap confirm. typed_ is never reset, so if focus is lost after typing, the
  // field is tapped again but the name is not typed twice.
  if (!input->isFocused()) {
    tapElement(world, *input);
  } else if (!typed_) {
    engine::Input::of(world).typeText(name);
    typed_ = true;
  } else if (engine::GameObject* confirm = world.find(kConfirmNameButtonName)) {
    if (auto* button = confirm->getComponent<engine::Button>()) tapButton(world, *button);
  }
}

}  // namespace game

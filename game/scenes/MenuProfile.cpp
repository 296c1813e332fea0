/*
 * Builds the profile half of the menu and connects its parts. buildMenuProfile() creates the
 * camera, the canvas with its Menu component, the profile view and the player model, then passes
 * them to buildShop() and buildDebugTools(), which attach their own views and buttons to them;
 * that is why those two run last. Widgets are handed to the components through fields, and buttons
 * act either by calling a method named by a string or through a listener that captures references.
 * Views that start hidden are filled first and switched off afterwards.
 */
#include "game/scenes/MenuProfile.h"

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/World.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/LineRenderer.h"
#include "engine/media/render/Primitives.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/render/Sprite.h"
#include "engine/media/render/WorldText.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Slider.h"
#include "engine/physics/Collider.h"
#include "game/menu/AlphaRaycastFilter.h"
#include "game/menu/CubeRingSpawner.h"
#include "game/menu/FpsGraph.h"
#include "game/menu/GunChanger.h"
#include "game/menu/Hyperlink.h"
#include "game/menu/Menu.h"
#include "game/menu/Rotator.h"
#include "game/menu/Ship.h"
#include "game/rooms/EmbeddedTexts.h"
#include "game/scenes/Assets.h"
#include "game/scenes/UiBuilder.h"

namespace game {

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// A round badge on a transparent square: the link's shape.
std::shared_ptr<engine::Sprite> roundSprite() {
  constexpr int kSize = 64;
  // Starts fully transparent, so the pixels that the loop skips keep an alpha of 0, which the
  // link's raycast filter relies on.
  auto texture = std::make_shared<engine::Texture>(kSize, kSize, engine::Color{1, 1, 1, 0});
  // Measures from each pixel's centre to the middle at (32, 32) and paints within a radius of 31,
  // leaving a thin clear rim. Pixel (32, 1) is about 30.5 away and is painted; (32, 0) is about
  // 31.5 away and stays clear.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (std::hypot(x + 0.5f - kSize / 2.0f, y + 0.5f - kSize / 2.0f) <= kSize / 2.0f - 1)
        texture->setPixel(x, y, engine::Color{0.3f, 0.6f, 1, 1});
  texture->setName("LinkBadge");
  return std::make_shared<engine::Sprite>(texture);
}

// A figure of a capsule body and a sphere head; its renderers wear the skins.
std::vector<engine::Ref<engine::Renderer>> figure(engine::World& world, const std::string& name, Vec3 position,
                                                  const std::shared_ptr<engine::Material>& look) {
  // The root has no renderer and only carries the position; the parts are its children, placed
  // relative to it and named after it, such as "MenuModelBody".
  GameObject& root = world.createObject(name);
  root.transform().setPosition(position);
  std::vector<engine::Ref<engine::Renderer>> renderers;
  for (auto [part, type, at, size] :
       {std::tuple{"Body", engine::PrimitiveType::Capsule, Vec3{0, 1, 0}, Vec3{0.8f, 0.8f, 0.8f}},
        std::tuple{"Head", engine::PrimitiveType::Sphere, Vec3{0, 2.2f, 0}, Vec3{0.5f, 0.5f, 0.5f}}})
    renderers.emplace_back(
        assets::part(world, type, name + part, &root.transform(), at, size, look).getComponent<engine::Renderer>());
  // Body first, then head. The root is not returned, so callers reach it as the parent of the
  // first renderer.
  return renderers;
}

// Shows one object and hides another when a button is pressed.
void switchOn(engine::Button& button, GameObject& show, GameObject& hide) {
  // The listener outlives this call, so it holds references and tests each one at every press
  // instead of keeping the plain parameters.
  engine::Ref<GameObject> on(show), off(hide);
  button.onClick.addListener(button, [on, off] {
    if (off) off->setActive(false);
    if (on) on->setActive(true);
  });
}

void buildDebugTools(engine::World& world, UiBuilder& ui, GameObject& canvas, GameObject& profileView) {
  // The frame-rate graph: F shows it, R resets it, P pauses it, keypad - and + change its samples.
  GameObject& graphObject = world.createObject("FpsGraph");
  // Far above the menu's models, which stand near the origin. The texts and the graph's camera are
  // children, so they move along with it.
  graphObject.transform().setPosition({0, 100, 0});
  auto& graph = graphObject.addComponent<FpsGraph>();
  auto& line = graphObject.addComponent<engine::LineRenderer>();
  line.setSharedMaterial(assets::material("FpsLine", {0.2f, 1, 0.2f, 1}));
  graph.Line = &line;
  // Each tuple carries the address of the graph field to fill, so one loop creates both texts and
  // stores each in its own place.
  for (auto [name, at, slot] : {std::tuple{"FpsRange", Vec3{-7, 2, 0.5f}, &graph.RangeText},
                                std::tuple{"FpsSamples", Vec3{5, 2, 0.5f}, &graph.SamplesText}}) {
    GameObject& text = world.createObject(name, &graphObject.transform());
    text.transform().setLocalPosition(at);
    *slot = &text.addComponent<engine::WorldText>();
  }
  GameObject& graphCamera = world.createObject("FpsCamera", &graphObject.transform());
  graphCamera.transform().setLocalPosition({0, 0, -12});
  // Has a depth of its own, 10, to order it against the main camera, which is left at its default.
  graphCamera.addComponent<engine::Camera>().depth = 10;

  // The debug panel with the ring size, and the spawner that drops the ring when clicked.
  GameObject& panel = ui.element(kDebugPanelName, &canvas, {0, 0}, {300, 60}, {480, 230});
  panel.addComponent<engine::Image>().color = engine::Color{0, 0, 0, 0.5f};
  engine::Text& count = ui.label("CubeCountText", &panel, {0, 0.5f}, {60, 30}, {40, 0}, "");
  GameObject& sliderObject = ui.element("CubeCountSlider", &panel, {0, 0.5f}, {200, 24}, {180, 0});
  sliderObject.addComponent<engine::Image>().color = engine::Color{0.4f, 0.4f, 0.4f, 1};
  auto& slider = sliderObject.addComponent<engine::Slider>();
  slider.wholeNumbers = true;
  // The range comes before the value, so the start count is set against 0 to 64 and not against
  // the slider's default limits.
  slider.setMaxValue(64);
  slider.setMinValue(0);
  // Set before the listener below is added, so this first value does not reach the spawner through
  // it.
  slider.setValue(CubeRingSpawner::kStartCount);

  GameObject& spawnerObject = engine::createPrimitive(world, engine::PrimitiveType::Cube);
  spawnerObject.setName("CubeRingSpawner");
  spawnerObject.transform().setPosition({3, -1, 0});
  spawnerObject.getComponent<engine::Renderer>()->setSharedMaterial(assets::material("Spawner", {0.9f, 0.5f, 0.1f, 1}));
  auto& spawner = spawnerObject.addComponent<CubeRingSpawner>();
  spawner.CountText = &count;
  engine::Ref<CubeRingSpawner> target(spawner);
  engine::Ref<engine::Slider> source(slider);
  // The float argument is ignored because SetCubeCount takes the slider itself. Both references
  // are tested, as either object may be gone when the value changes.
  slider.onValueChanged.addListener(slider, [target, source](float) {
    if (target && source) target->SetCubeCount(*source);
  });
  // Panel and spawner start hidden together; the debug button relies on that to keep them in step.
  panel.setActive(false);
  spawnerObject.setActive(false);

  engine::Button& debug = ui.button("DebugButton", &profileView, {0, 0}, {140, 40}, {90, 230}, "Debug");
  engine::Ref<GameObject> panelRef(panel), spawnerRef(spawnerObject);
  debug.onClick.addListener(debug, [panelRef, spawnerRef] {
    // The panel's state decides for both objects. If it is shown, both are hidden; otherwise both
    // are shown, so a spawner that got out of step is brought back in line by the next press.
    const bool shown = panelRef && panelRef->activeSelf();
    if (panelRef) panelRef->setActive(!shown);
    if (spawnerRef) spawnerRef->setActive(!shown);
  });
}

// Creates the shop view with its two sub-shops and confirmation dialog, all driven by one Ship
// component. `menuModel` is the list of renderers on the menu's figure and `menuModelRoot` the
// object that carries them; the shop gets both, together with the profile view it returns to.
void buildShop(engine::World& world, UiBuilder& ui, GameObject& canvas, GameObject& profileView, Menu& menu,
               const std::vector<engine::Ref<engine::Renderer>>& menuModel, GameObject& menuModelRoot) {
  const Vec2 center{0.5f, 0.5f}, top{0.5f, 1}, bottom{0.5f, 0}, topLeft{0, 1};
  GameObject& view = ui.cover(kShopViewName, &canvas, engine::Color{0.05f, 0.05f, 0.08f, 0.97f});
  auto& shop = view.addComponent<Ship>();
  // Menu and shop point at each other, so both must exist before either link is set.
  menu.Shop = &shop;
  shop.ProfileMenu = &menu;
  shop.PreviousMenu = &profileView;
  shop.ReplacedView = &menuModelRoot;
  shop.MenuModelRenderers = menuModel;
  // Must be filled before the preview figure is built below, which wears the first of these
  // materials; the list must therefore not be empty.
  shop.SkinMaterials = assets::shopSkins();

  // The top level.
  engine::Button& skins = ui.button("SkinShopEntry", &view, center, {260, 60}, {-150, 0}, "Skins");
  skins.onClick.addCall(shop, "Shop1");
  engine::Button& other = ui.button("OtherShopEntry", &view, center, {260, 60}, {150, 0}, "Crates");
  other.onClick.addCall(shop, "Shop0");
  // Skins come first here although their button calls Shop1, and the crates second although theirs
  // calls Shop0: the order in this list does not follow the method numbers.
  shop.ShopEntries = {&skins.gameObject(), &other.gameObject()};
  ui.button("ShopBackButton", &view, topLeft, {140, 44}, {90, -40}, "Back").onClick.addCall(shop, "Back");

  // The skin shop: the preview model in the world, the arrows, the label and the action.
  const std::vector<engine::Ref<engine::Renderer>> preview =
      figure(world, "SkinPreview", {0, -1.2f, -4}, shop.SkinMaterials.front());
  shop.PreviewRenderers = preview;
  // figure() returns renderers only, so the preview's root is found as the parent of the first
  // one. Hiding the root hides the body and the head together.
  shop.SkinView = &preview.front()->transform().parent()->gameObject();
  shop.SkinView->setActive(false);
  GameObject& skinPanel = ui.element("SkinShopPanel", &view, bottom, {700, 160}, {0, 100});
  shop.SkinShopPanel = &skinPanel;
  shop.SkinLabel = &ui.label("SkinLabel", &skinPanel, top, {500, 40}, {0, -20}, "");
  shop.PreviousButton = &ui.button("PreviousSkinButton", &skinPanel, {0, 0.5f}, {80, 60}, {50, 0}, "<");
  // Both arrows call the same method and differ only in the step they pass: -1 here, 1 for the
  // next skin.
  shop.PreviousButton->onClick.addCall(shop, "Abc", {engine::Value(std::int32_t{-1})});
  shop.NextButton = &ui.button("NextSkinButton", &skinPanel, {1, 0.5f}, {80, 60}, {-50, 0}, ">");
  shop.NextButton->onClick.addCall(shop, "Abc", {engine::Value(std::int32_t{1})});
  engine::Text* action = nullptr;
  // The last argument hands back the button's label, which the shop needs as well as the button in
  // order to change its wording.
  shop.ActionButton = &ui.button("SkinActionButton", &skinPanel, bottom, {260, 50}, {0, 35}, "Selected", &action);
  shop.ActionButton->onClick.addCall(shop, "Sap");
  // The state the browse step gives the selected skin.
  shop.ActionButton->interactable = false;
  shop.ActionLabel = action;
  skinPanel.setActive(false);

  // The second sub-shop only opens and closes.
  GameObject& otherPanel = ui.element("OtherShopPanel", &view, center, {500, 200}, {0, 0});
  ui.label("OtherShopText", &otherPanel, center, {480, 40}, {0, 0}, "Nothing for sale yet");
  shop.OtherShopPanel = &otherPanel;
  otherPanel.setActive(false);

  // The confirmation dialog, over the rest of the shop.
  GameObject& dialog = ui.cover("ConfirmDialog", &view, engine::Color{0, 0, 0, 0.8f});
  ui.label("ConfirmText", &dialog, center, {500, 40}, {0, 60}, "Buy this skin?");
  // Both answers go to the same method, and the argument tells them apart: kConfirm from this
  // button, 0 from Cancel.
  ui.button("ConfirmButton", &dialog, center, {180, 50}, {-110, -20}, "Buy")
      .onClick.addCall(shop, "Eef", {engine::Value(std::int32_t{Ship::kConfirm})});
  ui.button("CancelButton", &dialog, center, {180, 50}, {110, -20}, "Cancel")
      .onClick.addCall(shop, "Eef", {engine::Value(std::int32_t{0})});
  shop.ConfirmDialog = &dialog;
  dialog.setActive(false);
  // Hides the whole shop, whatever the state of its panels. The entry buttons stay active in
  // themselves, so they appear as soon as the view is shown.
  view.setActive(false);

  // Opening the shop hides the profile view, and this button with it, so it cannot be pressed
  // again until the view is back.
  switchOn(ui.button(kShopButtonName, &profileView, {0, 0}, {140, 40}, {90, 280}, "Shop"), view, profileView);
}

}  // namespace

// Expects to run once for a menu world, since it creates new objects each time without looking for
// existing ones.
void buildMenuProfile(engine::World& world) {
  UiBuilder ui(world);
  const Vec2 bottomLeft{0, 0}, top{0.5f, 1};

  // The main camera, whose source sounds the profile's wipe.
  GameObject& cameraObject = world.createObject("Main Camera");
  cameraObject.setTag(engine::Camera::kMainCameraTag);
  cameraObject.transform().setPosition({0, 1, -10});
  cameraObject.addComponent<engine::Camera>();
  cameraObject.addComponent<engine::AudioSource>().setClip(assets::clip("Wipe", 180, 0.6f));

  // Above the lobby's canvas: the shop covers the lobby while it is open. The profile's own
  // controls lie where the lobby has none.
  GameObject& canvas = world.createObject(Menu::kCanvasName);
  canvas.addComponent<engine::RectTransform>();
  canvas.addComponent<engine::Canvas>().sortOrder = 1;
  auto& menu = canvas.addComponent<Menu>();

  GameObject& profile = world.createObject(kProfileViewName, &canvas.transform());
  auto& stretch = profile.addComponent<engine::RectTransform>();
  // Anchors at opposite corners with no extra size make the view exactly as large as the canvas,
  // so the offsets below, taken from the bottom left, count from the canvas's corner.
  stretch.setAnchors({0, 0}, {1, 1});
  stretch.setSizeDelta({0, 0});
  menu.NameText = &ui.label("NameText", &profile, bottomLeft, {280, 30}, {160, 480}, "", 22);
  menu.IdText = &ui.label("IdText", &profile, bottomLeft, {280, 24}, {160, 452}, "", 12);
  menu.LevelText = &ui.label("LevelText", &profile, bottomLeft, {280, 26}, {160, 424}, "");
  GameObject& bar = ui.element("ExpBar", &profile, bottomLeft, {280, 14}, {160, 402});
  menu.ExpBar = &bar.addComponent<engine::Slider>();
  // The slider serves as a display only; without this a player could drag the experience bar.
  menu.ExpBar->interactable = false;
  menu.ShardsText = &ui.label("ShardsText", &profile, bottomLeft, {280, 26}, {160, 376}, "");
  menu.TokensText = &ui.label("TokensText", &profile, bottomLeft, {280, 26}, {160, 348}, "");
  ui.button("QuitButton", &profile, bottomLeft, {140, 40}, {240, 280}, "Quit").onClick.addCall(menu, "Quit");

  // The link: a round badge that takes presses only on its opaque part.
  engine::Button& link = ui.button("LinkButton", &profile, bottomLeft, {64, 64}, {240, 222}, "?");
  // The filter added below belongs on the same object as this image, whose transparent corners are
  // what it tests.
  link.getComponent<engine::Image>()->setSprite(roundSprite());
  link.getComponent<engine::Image>()->color = engine::Color::white();
  link.gameObject().addComponent<AlphaRaycastFilter>();
  auto& hyperlink = link.gameObject().addComponent<Hyperlink>();
  // Without a page no call is added, so the badge is still drawn but opens nothing. The address is
  // copied into the call now, so a later change would not reach it.
  if (const std::string& page = embeddedTextAddresses().community; !page.empty())
    link.onClick.addCall(hyperlink, "OpenLink", {engine::Value(page)});

  // The item chooser: one of three labels is shown, the choice kept under "gun".
  auto& chooser = world.createObject("ItemChooser").addComponent<GunChanger>();
  chooser.Key = "gun";
  // Matches the name of one of the label objects created below; the two have to be changed
  // together.
  chooser.DefaultName = "Pistol";
  // All three labels lie on the same spot between the arrows, so they would overlap if the chooser
  // showed more than one.
  for (const char* name : {"Pistol", "Rifle", "Knife"})
    chooser.Items.emplace_back(ui.label(name, &profile, bottomLeft, {140, 40}, {160, 170}, name).gameObject());
  ui.button("ItemPrevious", &profile, bottomLeft, {50, 40}, {45, 170}, "<").onClick.addCall(chooser, "SelectPrevious");
  ui.button("ItemNext", &profile, bottomLeft, {50, 40}, {275, 170}, ">").onClick.addCall(chooser, "SelectNext");

  // The rewards offer, hidden until the profile shows it.
  GameObject& rewards = ui.element("RewardsPanel", &canvas, bottomLeft, {300, 110}, {160, 85});
  rewards.addComponent<engine::Image>().color = engine::Color{0.15f, 0.25f, 0.1f, 0.95f};
  menu.RewardsPanel = &rewards;
  menu.RewardExpText = &ui.label("RewardExpText", &rewards, top, {280, 26}, {0, -18}, "");
  menu.RewardShardsText = &ui.label("RewardShardsText", &rewards, top, {280, 26}, {0, -44}, "");
  ui.button(kCollectButtonName, &rewards, {0.5f, 0}, {160, 36}, {0, 24}, "Collect").onClick.addCall(menu, "CollectRewards");
  rewards.setActive(false);

  // The menu's player model and a prop that turns beside it.
  const std::vector<engine::Ref<engine::Renderer>> model =
      figure(world, "MenuModel", {-3, -1.5f, 0}, assets::shopSkins().front());
  // Has no parent, so its position is in world space, unlike the parts of a figure.
  GameObject& prop = assets::part(world, engine::PrimitiveType::Cube, "Prop", nullptr, {0, 3.2f, 4}, {1, 1, 1},
                                  assets::material("PropLook", {0.7f, 0.7f, 0.9f, 1}));
  prop.addComponent<Rotator>().AngleY = 1.5f;

  // The figure's root is again reached through its first renderer. The shop takes it as the view
  // to replace, while the renderers let it change the model's skin.
  buildShop(world, ui, canvas, profile, menu, model, model.front()->transform().parent()->gameObject());
  buildDebugTools(world, ui, canvas, profile);
}

}  // namespace game

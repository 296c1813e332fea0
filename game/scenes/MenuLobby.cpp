/*
 * Builds the lobby's objects in code and wires them together, and offers helpers that tap its
 * elements. The lobby and update checker are created first, then each widget is made, handed to
 * them through a field, and given a click call that names a method by string. Panels that start
 * hidden are filled before they are switched off. The helpers find the server list by its object
 * name and send pointer events through the input layer, so a tap takes the same path as a
 * player's.
 */
#include "game/scenes/MenuLobby.h"

#include <string>

#include "engine/core/World.h"
#include "engine/math/Color.h"
#include "engine/media/input/Input.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/ui/Layout.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/ScrollView.h"
#include "game/rooms/EmbeddedTexts.h"
#include "game/rooms/NetworkLobby.h"
#include "game/rooms/NicknameField.h"
#include "game/rooms/Server.h"
#include "game/rooms/UpdateChecker.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/UiBuilder.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vec2;

// One row of the list; its values are copied into the Server component on that row's button.
struct ServerEntry {
  const char* prefix;
  std::uint8_t playerLimit;
  int gameScene;
  int roomSlots;
};

// The server list of the menu; the first entry is the one the play button and headless play use.
constexpr ServerEntry kServerEntries[] = {
    {"ffa dm 1", 10, kArenaScene, 20},
    {"duel ", 2, kArenaScene, 20},
};

}  // namespace

void buildMenuLobby(engine::World& world) {
  UiBuilder ui(world);
  const Vec2 center{0.5f, 0.5f}, top{0.5f, 1}, bottom{0.5f, 0}, topLeft{0, 1}, topRight{1, 1}, right{1, 0.5f};

  GameObject& canvasObject = world.createObject(kLobbyCanvasName);
  canvasObject.addComponent<engine::RectTransform>();
  canvasObject.addComponent<engine::Canvas>();

  auto& lobby = world.createObject("NetworkLobby").addComponent<NetworkLobby>();
  auto& checker = world.createObject("UpdateChecker").addComponent<UpdateChecker>();
  const EmbeddedTextAddresses& texts = embeddedTextAddresses();
  // The version address decides for all of them: when it is empty, the lobby and the checker keep
  // their own defaults, even if another address is set.
  if (!texts.version.empty()) {
    lobby.VersionAddress = texts.version;
    lobby.InfoLinkAddress = texts.infoLink;
    lobby.CommunityLink = texts.community;
    checker.BuildNumberAddress = texts.buildNumber;
    checker.DownloadAddress = texts.downloadLink;
  }

  // Counts, ping and the maintenance notice.
  lobby.PlayersText = &ui.label("PlayersText", &canvasObject, topLeft, {220, 30}, {120, -25}, "0/20 players");
  lobby.PingText = &ui.label("PingText", &canvasObject, topLeft, {220, 30}, {120, -55}, "");
  lobby.MaintenanceText = &ui.label("MaintenanceText", &canvasObject, top, {600, 60}, {0, -60}, "");

  // The nickname field.
  GameObject& nickname = ui.element("NicknameInput", &canvasObject, topRight, {240, 36}, {-130, -30});
  nickname.addComponent<engine::Image>().color = engine::Color{1, 1, 1, 0.9f};
  auto& input = nickname.addComponent<engine::InputField>();
  input.setCharacterLimit(16);
  input.textComponent = &ui.label("NicknameText", &nickname, center, {230, 30}, {0, 0}, "");
  auto& nicknameField = nickname.addComponent<NicknameField>();
  nicknameField.NicknameInput = &input;
  // The call finds its method by this string, so renaming SaveNickname means changing it here too;
  // the same holds for the other addCall lines.
  input.onEndEdit.addCall(nicknameField, "SaveNickname", {});

  // The server list: one entry per row of a scroll view.
  GameObject& list = ui.element(kServerListName, &canvasObject, right, {320, 300}, {-180, 0});
  list.addComponent<engine::Image>().color = engine::Color{0, 0, 0, 0.4f};
  list.addComponent<engine::RectMask>();
  auto& scroll = list.addComponent<engine::ScrollView>();
  scroll.horizontal = false;
  GameObject& content = ui.element("Content", &list, top, {320, 0}, {0, 0});
  // With the pivot on the top edge, the content's height extends downwards from the top of the
  // list instead of both ways from its middle.
  content.getComponent<engine::RectTransform>()->setPivot({0.5f, 1});
  auto& rows = content.addComponent<engine::VerticalLayout>();
  rows.spacing = 6;
  rows.padding = {6, 6, 6, 6};
  scroll.content = content.getComponent<engine::RectTransform>();
  Server* first = nullptr;
  for (const ServerEntry& e : kServerEntries) {
    // "ffa dm 1" becomes "ffa dm 1  10 players". to_string widens the 8-bit limit to an int, so it
    // is written as a number and not as a character.
    const std::string title = std::string(e.prefix) + "  " + std::to_string(e.playerLimit) + " players";
    engine::Button& b = ui.button("Server " + std::string(e.prefix), &content, top, {300, 44}, {0, 0}, title);
    // Placed on the button's own object, which is what lets firstServerEntry() get from a Server
    // to its button.
    auto& server = b.gameObject().addComponent<Server>();
    server.RoomPrefix = e.prefix;
    server.PlayerLimit = e.playerLimit;
    server.GameSceneIndex = e.gameScene;
    server.RoomSlots = e.roomSlots;
    b.onClick.addCall(server, "JoinServer");
    // Keeps the first row's component for the play button below, which dereferences it, so
    // kServerEntries must hold at least one entry.
    if (!first) first = &server;
  }

  // Play: the first entry of the list.
  lobby.PlayButton = &ui.button("PlayButton", &canvasObject, center, {220, 64}, {0, -40}, "Play");
  // Runs the same method on the same component as the first row, so Play joins with that row's
  // prefix, player limit, scene and slots.
  lobby.PlayButton->onClick.addCall(*first, "JoinServer");

  // One button per region, the selected one non-interactable.
  GameObject& regions = ui.element("RegionButtons", &canvasObject, bottom, {7 * 86.0f, 40}, {0, 40});
  auto& strip = regions.addComponent<engine::HorizontalLayout>();
  strip.spacing = 6;
  strip.stretchAcross = true;
  strip.fitToChildren = false;
  for (std::size_t i = 0; i < NetworkLobby::kRegions.size(); ++i) {
    engine::Button& b = ui.button("Region " + std::string(NetworkLobby::kRegions[i]), &regions, center, {80, 40},
                                  {0, 0}, std::string(NetworkLobby::kRegions[i]));
    // The region is passed as its index in kRegions. The buttons are stored in the same order, so
    // RegionButtons[i] belongs to kRegions[i].
    b.onClick.addCall(lobby, "SwitchRegion", {engine::Value(static_cast<std::int32_t>(i))});
    lobby.RegionButtons.push_back(&b);
  }

  // The info panel with its button (hidden, non-interactable until a link arrives) and the
  // community button.
  GameObject& infoPanel = ui.element("InfoPanel", &canvasObject, topLeft, {260, 60}, {140, -120});
  engine::Text* infoLabel = nullptr;
  // The last argument receives the label inside the button, so that the lobby can change its text
  // later; it starts empty.
  lobby.InfoButton = &ui.button("InfoButton", &infoPanel, center, {240, 44}, {0, 0}, "", &infoLabel);
  lobby.InfoButton->interactable = false;
  lobby.InfoButton->onClick.addCall(lobby, "Get0");
  lobby.InfoLabel = infoLabel;
  infoPanel.setActive(false);
  engine::Button& community = ui.button("CommunityButton", &canvasObject, topLeft, {240, 44}, {140, -180}, "Community");
  community.onClick.addCall(lobby, "Get1");

  // The update panel, shown by the update checker.
  GameObject& update = ui.element("UpdatePanel", &canvasObject, bottom, {420, 90}, {0, 140});
  update.addComponent<engine::Image>().color = engine::Color{0.1f, 0.3f, 0.1f, 0.95f};
  ui.label("UpdateText", &update, top, {400, 30}, {0, -20}, "A new version is out");
  // This button calls the update checker, not the lobby, which has no link to this panel.
  ui.button("DownloadButton", &update, bottom, {200, 40}, {0, 28}, "Download").onClick.addCall(checker, "DownloadUpdate");
  update.setActive(false);
  checker.UpdatePanel = &update;

  // The searching panel, then the connecting overlay on top of everything.
  GameObject& searching = ui.cover("SearchingPanel", &canvasObject, engine::Color{0, 0, 0, 0.7f});
  lobby.StatusText = &ui.label("StatusText", &searching, center, {700, 40}, {0, 0}, "");
  searching.setActive(false);
  lobby.SearchingPanel = &searching;
  GameObject& overlay = ui.cover("ConnectingOverlay", &canvasObject, engine::Color{0, 0, 0, 0.85f});
  ui.label("ConnectingText", &overlay, center, {400, 40}, {0, 0}, "Connecting...");
  overlay.setActive(false);
  lobby.ConnectingOverlay = &overlay;
}

// Searches by object name and then by component, so it depends on kServerListName and on each row
// holding both a Server and a Button. A missing list, or one without a Server, gives null.
engine::Button* firstServerEntry(engine::World& world) {
  GameObject* list = world.find(kServerListName);
  if (!list) return nullptr;
  Server* entry = list->getComponentInChildren<Server>();
  return entry ? entry->getComponent<engine::Button>() : nullptr;
}

// With no entry the && stops before the null button is dereferenced, and no input is sent.
bool pressFirstServerEntry(engine::World& world) {
  engine::Button* button = firstServerEntry(world);
  return button && tapButton(world, *button);
}

// Returns what tapElement() does, so true tells only that a tap was sent.
bool tapButton(engine::World& world, const engine::Button& button) { return tapElement(world, button); }

// The input layer gets a position, not the element, so whatever lies on top at that point can take
// the press. True means that the events were sent, not that the element reacted.
bool tapElement(engine::World& world, const engine::Component& element) {
  auto* rect = element.getComponent<engine::RectTransform>();
  if (!rect) return false;
  // The centre is worked out from the rectangle because the transform's own position is the pivot,
  // which may lie on an edge, as it does for the list's content.
  const Vec2 c = rect->rect().center();
  const engine::Vec3 p = rect->transform().transformPoint({c.x, c.y, 0});
  engine::Input& input = engine::Input::of(world);
  // Press and release share one point, so the gesture cannot turn into a drag.
  input.pointerDown(0, {p.x, p.y});
  input.pointerUp(0, {p.x, p.y});
  return true;
}

}  // namespace game

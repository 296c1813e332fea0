#include "game/rooms/NetworkLobby.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "engine/core/Application.h"
#include "engine/core/Methods.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/http/HttpClient.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Graphic.h"
#include "engine/net/NetworkClient.h"
#include "game/common/ProfileKeys.h"
#include "game/common/ProfileValues.h"
#include "game/rooms/ChatText.h"
#include "game/rooms/CloudRegion.h"
#include "game/rooms/FetchedLink.h"
#include "game/rooms/NetworkRoom.h"

namespace game {

using engine::net::NetworkClient;

namespace {

constexpr const char* kMaintenanceNotice = "The game is currently shutdowned due mainteance,\nor for other reason :/ ";
constexpr const char* kServerFull = "Server is full or not connected with master";
constexpr const char* kRoomPrefixOfVeterans = "ffa dm 1";
constexpr int kVeteranLevel = 124;
constexpr double kServerFullSeconds = 2;
constexpr double kJoinTimeoutSeconds = 17;
constexpr double kTimeoutNoticeSeconds = 3;
constexpr double kUserLimitRetrySeconds = 1;
// A stored nickname is cut to what the game accepts as one: 16 UTF-16 code units. Behind the
// longest level tag it still fits a network nickname whole, whatever the script.
constexpr std::size_t kMaxNicknameUnits = 16;
static_assert(sizeof("[2147483647] ") - 1 + kMaxNicknameUnits * 3 <= engine::net::proto::kMaxNicknameLength);

NetworkClient& net(engine::World& world) { return NetworkClient::attach(world); }

}  // namespace

// ---- creation and hooks --------------------------------------------------------------------------

void NetworkLobby::onCreate() {
  *instance_ = this;
  NetworkClient& client = net(world());
  if (!client.isConnected()) {
    connectToCurrentRegion();
    showOverlay(true);
  } else {
    // Back from a match: the client said it was connected again before this menu existed, so
    // the lobby takes that as said, for the ping and the region's room list.
    Connected = true;
    client.joinLobby();
  }
  startRoutine("VersionCheckRoutine", VersionCheckRoutine());
  setInteractable(regionButton(CloudRegion()), false);
}

void NetworkLobby::onEnable() {
  if (listening_) return;
  net(world()).addListener(*this);
  listening_ = true;
}

void NetworkLobby::onDisable() {
  if (!listening_) return;
  net(world()).removeListener(*this);
  listening_ = false;
}

void NetworkLobby::onLateUpdate() {
  if (PingText) PingText->setText(Connected ? std::to_string(net(world()).ping()) + " ping" : std::string());
}

// ---- matchmaking ---------------------------------------------------------------------------------

std::string NetworkLobby::levelTag() const {
  return "[" + std::to_string(storedLevel(world().settings())) + "] ";
}

std::string NetworkLobby::fallbackNickname() const {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", world().random().range(0, 9999));
  return std::string("Drab") + digits;
}

std::string NetworkLobby::networkNickname() const {
  // The stored name may hold anything: others get valid UTF-8 (broken bytes as U+FFFD), cut
  // after the game's own limit, never inside a character.
  const std::optional<std::string> stored = storedNickname(world().settings());
  return levelTag() + (stored ? cleanLine(*stored, kMaxNicknameUnits) : fallbackNickname());
}

void NetworkLobby::StartMatchmaking(const std::string& prefix, std::uint8_t playerLimit, int gameSceneIndex,
                                    int roomSlots) {
  // A second press while a search runs would restart it under the callbacks of the first.
  if (search_ != Search::Idle) return;
  RoomPrefix = storedLevel(world().settings()) >= kVeteranLevel ? kRoomPrefixOfVeterans : prefix;
  NetworkClient& client = net(world());
  // A stored nickname with control characters (which the service refuses from C0 on) gives way
  // to the fallback name.
  const std::string nickname = networkNickname();
  if (hasControlCharacter(nickname) || !client.setNickname(nickname)) client.setNickname(levelTag() + fallbackNickname());
  PlayerLimit = playerLimit;
  GameSceneIndex = gameSceneIndex;
  RoomSlots = roomSlots;
  RoomNumber = 0;
  search_ = Search::Walking;
  TryNextRoom();
}

void NetworkLobby::TryNextRoom() {
  if (RoomNumber < std::numeric_limits<int>::max()) ++RoomNumber;
  setText(StatusText, "Searching room");
  if (SearchingPanel) SearchingPanel->setActive(true);
  if (RoomNumber <= RoomSlots) {
    handGameSceneToRoomManager();
    if (net(world()).joinRoom(roomName())) {
      awaitAnswer();
      return;
    }
  }
  endSearchNotice();
}

void NetworkLobby::CreateRoom() {
  engine::net::RoomOptions options;
  options.visible = true;
  options.open = true;
  options.maxPlayers = PlayerLimit;
  options.publishUserId = true;
  // A refused request gets no callback: go on as after a failed creation, so the search ends.
  if (net(world()).createRoom(roomName(), options))
    awaitAnswer();
  else
    TryNextRoom();
}

void NetworkLobby::awaitAnswer() {
  // The timeout counts the wait for this request's answer, not the whole walk.
  stopRoutines("JoinTimeoutRoutine");
  startRoutine("JoinTimeoutRoutine", JoinTimeoutRoutine());
}

void NetworkLobby::CancelSearch() {
  if (SearchingPanel) SearchingPanel->setActive(false);
  net(world()).leaveRoom(true);
  search_ = Search::Idle;
  stopRoutines("JoinTimeoutRoutine");
  stopRoutines("ServerFullRoutine");
}

void NetworkLobby::endSearchNotice() {
  search_ = Search::Notice;
  stopRoutines("JoinTimeoutRoutine");
  startRoutine("ServerFullRoutine", ServerFullRoutine());
}

engine::Routine NetworkLobby::ServerFullRoutine() {
  setText(StatusText, kServerFull);
  co_await engine::wait::seconds(kServerFullSeconds);
  CancelSearch();
}

engine::Routine NetworkLobby::JoinTimeoutRoutine() {
  co_await engine::wait::seconds(kJoinTimeoutSeconds);
  search_ = Search::Notice;
  // Nobody waits for the request in flight any more: a join answered from now on is left at
  // once, and the room manager loads nothing for a room being left.
  net(world()).leaveRoom(true);
  setText(StatusText, "Connection timeout");
  co_await engine::wait::seconds(kTimeoutNoticeSeconds);
  CancelSearch();
}

void NetworkLobby::onJoinRoomFailed(int, const std::string&) {
  if (search_ != Search::Walking) return;
  setText(StatusText, "Could not find any servers. Creating new...");
  CreateRoom();
}

void NetworkLobby::onCreateRoomFailed(int, const std::string&) {
  if (search_ != Search::Walking) return;
  TryNextRoom();
}

void NetworkLobby::onJoinedRoom() {
  // A join answered after the search gave up is being left: it is no search's result.
  if (search_ != Search::Walking) return;
  search_ = Search::Idle;
  stopRoutines("JoinTimeoutRoutine");
  stopRoutines("ServerFullRoutine");
  if (const engine::net::Room* room = net(world()).currentRoom())
    setText(StatusText, "Joined game: " + std::to_string(room->playerCount() - 1) + "/" +
                            std::to_string(room->maxPlayers()));
}

// ---- connection, regions and counts --------------------------------------------------------------

bool NetworkLobby::connectToCurrentRegion() {
  const int region = CloudRegion();
  NetworkClient& client = net(world());
  if (region < 0 || region >= static_cast<int>(kRegions.size())) return client.connectUsingSettings();
  return client.connectToRegion(kRegions[region]);
}

void NetworkLobby::onConnected() {
  Connected = true;
  reconnectDelay_.reset();
  stopRoutines("LobbyReconnectRoutine");
  if (!VersionCheckRunning) showOverlay(false);
  net(world()).joinLobby();
  if (AtPlayerLimit) {
    AtPlayerLimit = false;
    setInteractable(PlayButton, true);
  }
}

void NetworkLobby::onDisconnected(int cause) {
  Connected = false;
  // The rooms of a lost connection may be gone, or belong to another region after a switch.
  emptyRoomCache();
  if (cause == engine::net::kNoCause) {
    // Our own disconnect: whoever asked for it connects again.
  } else if (cause == engine::net::kUserLimit) {
    if (!AtPlayerLimit) {
      showOverlay(false);
      setText(PlayersText, "20/20 players");
      AtPlayerLimit = true;
      setInteractable(PlayButton, false);
    }
    scheduleReconnect(kUserLimitRetrySeconds);
  } else {
    scheduleReconnect(0);
  }
  if (!AtPlayerLimit) showOverlay(true);
}

void NetworkLobby::scheduleReconnect(double firstDelay) {
  const double delay = reconnectDelay_.next(firstDelay);
  // Only one reconnect waits at a time.
  stopRoutines("LobbyReconnectRoutine");
  startRoutine("LobbyReconnectRoutine", LobbyReconnectRoutine(delay));
}

engine::Routine NetworkLobby::LobbyReconnectRoutine(double delay) {
  if (delay > 0) co_await engine::wait::seconds(delay);
  if (!Connected) connectToCurrentRegion();
}

void NetworkLobby::onRoomListUpdate(const std::vector<engine::net::RoomInfo>& entries) {
  PlayerTotal = 0;
  // A long report (the full list on joining the service's lobby) looks names up in a set, so
  // that it costs linear time; a change of a few rooms just scans the cache.
  const bool indexed = entries.size() > 8;
  std::unordered_set<std::string> cached;
  if (indexed)
    for (const engine::net::RoomInfo& room : RoomCache) cached.insert(room.name);
  for (const engine::net::RoomInfo& entry : entries) {
    if (!indexed || cached.count(entry.name)) {
      for (auto it = RoomCache.begin(); it != RoomCache.end(); ++it)
        if (it->name == entry.name) {
          RoomCache.erase(it);
          break;
        }
    }
    if (entry.maxPlayers != 0 && RoomCache.size() < static_cast<std::size_t>(kMaxCachedRooms)) {
      RoomCache.push_back(entry);
      if (indexed) cached.insert(entry.name);
    }
  }
  long long total = 0;
  for (const engine::net::RoomInfo& room : RoomCache) total += room.playerCount;
  PlayerTotal = static_cast<int>(std::clamp<long long>(total, std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max()));
  setText(PlayersText, std::to_string(PlayerTotal) + "/20 players");
}

void NetworkLobby::emptyRoomCache() {
  RoomCache.clear();
  PlayerTotal = 0;
}

void NetworkLobby::SwitchRegion(int region) {
  if (region < 0 || region >= static_cast<int>(kRegions.size())) return;
  NetworkClient& client = net(world());
  client.disconnect();
  if (!client.connectToRegion(kRegions[region])) {
    // Refused: back to the region that was selected, instead of staying disconnected.
    connectToCurrentRegion();
    return;
  }
  setInteractable(regionButton(CloudRegion()), true);
  CloudRegion() = region;
  emptyRoomCache();
  setInteractable(regionButton(region), false);
  setText(PlayersText, "0/20 players");
  // A reconnect waiting for the old region would only be refused or pull the client back.
  stopRoutines("LobbyReconnectRoutine");
  reconnectDelay_.reset();
  if (AtPlayerLimit) {
    AtPlayerLimit = false;
    setInteractable(PlayButton, true);
  }
  showOverlay(true);
}

// ---- version gate and links ----------------------------------------------------------------------

engine::Routine NetworkLobby::VersionCheckRoutine() {
  engine::http::Request request;
  for (;;) {
    // Stays set across failed attempts: the gate is still waiting for its answer.
    VersionCheckRunning = true;
    request = engine::http::HttpClient::of(world()).get(VersionAddress);
    co_await request.wait();
    if (request.result().ok) break;
    const double delay = versionDelay_.next(0);
    if (delay > 0) co_await engine::wait::seconds(delay);
  }
  VersionCheckRunning = false;
  versionDelay_.reset();
  const std::string body = request.result().text;
  if (body == engine::Application::version()) {
    showOverlay(false);
    co_return;
  }
  if (body == "69") {
    setText(MaintenanceText, kMaintenanceNotice);
    setText(InfoLabel, "searching for info..");
  } else {
    setText(InfoLabel, "Loading...");
  }
  showInfoPanel(true);
  if (Connected) showOverlay(false);
  startRoutine("InfoLinkRoutine", InfoLinkRoutine());
}

engine::Routine NetworkLobby::InfoLinkRoutine() {
  engine::http::Request request;
  for (;;) {
    request = engine::http::HttpClient::of(world()).get(InfoLinkAddress);
    co_await request.wait();
    if (request.result().ok) break;
    setText(InfoLabel, "failed to load");
    const double delay = infoDelay_.next(0);
    if (delay > 0) co_await engine::wait::seconds(delay);
  }
  infoDelay_.reset();
  const std::string body = request.result().text;
  if (body == "000") {
    showInfoPanel(false);
    co_return;
  }
  // The waiting text's length tells which case started the fetch: "Loading..." has 10.
  const bool outdated = InfoLabel && InfoLabel->text().size() == 10;
  setText(InfoLabel, outdated ? "Download" : "open info link");
  if (std::optional<std::string> link = openableLink(body)) {
    InfoLink = std::move(*link);
    setInteractable(InfoButton, true);
  }
}

void NetworkLobby::Get0() {
  if (std::optional<std::string> link = openableLink(InfoLink)) world().app().openUrl(*link);
}

void NetworkLobby::Get1() {
  if (!CommunityLink.empty()) world().app().openUrl(CommunityLink);
}

// ---- helpers -------------------------------------------------------------------------------------

void NetworkLobby::showOverlay(bool shown) {
  if (ConnectingOverlay) ConnectingOverlay->setActive(shown);
}

void NetworkLobby::showInfoPanel(bool shown) {
  if (!InfoButton) return;
  if (engine::Transform* panel = InfoButton->transform().parent()) panel->gameObject().setActive(shown);
}

void NetworkLobby::setInteractable(engine::Button* button, bool interactable) {
  if (button) button->interactable = interactable;
}

void NetworkLobby::setInteractable(const engine::Ref<engine::Button>& button, bool interactable) {
  setInteractable(button.get(), interactable);
}

engine::Button* NetworkLobby::regionButton(int region) const {
  if (region < 0 || region >= static_cast<int>(RegionButtons.size())) return nullptr;
  return RegionButtons[static_cast<std::size_t>(region)].get();
}

void NetworkLobby::setText(const engine::Ref<engine::Text>& label, std::string text) {
  if (label) label->setText(std::move(text));
}

void NetworkLobby::handGameSceneToRoomManager() {
  // Without a room manager nothing would load the game scene; the join still goes ahead.
  if (NetworkRoom* room = NetworkRoom::Instance()) room->GameSceneIndex = GameSceneIndex;
}

const engine::MethodTable* NetworkLobby::methods() const {
  static const engine::MethodTable table = engine::MethodTable()
                                               .add("SwitchRegion", &NetworkLobby::SwitchRegion)
                                               .add("Get0", &NetworkLobby::Get0)
                                               .add("Get1", &NetworkLobby::Get1)
                                               .add("CancelSearch", &NetworkLobby::CancelSearch);
  return &table;
}

}  // namespace game

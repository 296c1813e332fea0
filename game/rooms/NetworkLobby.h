#pragma once
// The lobby of the menu scene: keeps the connection to the multiplayer service, shows ping and
// the players of the region, switches regions, runs the version gate with its info link, and
// finds or creates a numbered room for a server-list entry.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/protocol/Rules.h"
#include "game/rooms/RetryDelay.h"

namespace engine {
class Button;
class GameObject;
class MethodTable;
class Text;
}  // namespace engine

namespace game {

class NetworkLobby : public engine::net::NetworkBehaviour {
 public:
  // Region tokens of the service by index; `CloudRegion` is an index into this table.
  static constexpr const auto& kRegions = engine::net::proto::kRegions;
  static constexpr int kMaxCachedRooms = 4096;  // a hostile list cannot grow the cache without end

  // The lobby of the current world; null when there is none.
  static NetworkLobby* Instance() { return instance_->get(); }

  // Scene values.
  engine::Ref<engine::GameObject> ConnectingOverlay;
  engine::Ref<engine::GameObject> SearchingPanel;
  engine::Ref<engine::Text> StatusText;
  bool Connected = false;
  std::string RoomPrefix;
  std::uint8_t PlayerLimit = 0;
  int GameSceneIndex = 0;
  int RoomNumber = 0;  // the room number tried last; 0 before the first try of a search
  int RoomSlots = 0;
  engine::Ref<engine::Button> PlayButton;
  engine::Ref<engine::Text> MaintenanceText;
  int PlayerTotal = 0;
  engine::Ref<engine::Text> PlayersText;
  std::vector<engine::net::RoomInfo> RoomCache;
  bool AtPlayerLimit = false;
  bool VersionCheckRunning = false;  // the version gate is waiting for its answer
  engine::Ref<engine::Button> InfoButton;  // its parent object is the info panel
  engine::Ref<engine::Text> InfoLabel;
  std::string InfoLink;
  engine::Ref<engine::Text> PingText;
  std::vector<engine::Ref<engine::Button>> RegionButtons;  // indexed 0 to 6

  // Addresses: settings of the scene.
  std::string VersionAddress;
  std::string InfoLinkAddress;
  std::string CommunityLink;

  // --- matchmaking ---
  // Ignored while a search runs.
  void StartMatchmaking(const std::string& prefix, std::uint8_t playerLimit, int gameSceneIndex, int roomSlots);
  void TryNextRoom();
  void CreateRoom();
  void CancelSearch();
  bool searching() const { return search_ != Search::Idle; }
  // The room name of the current number: the prefix followed by the number.
  std::string roomName() const { return RoomPrefix + std::to_string(RoomNumber); }
  // "[level] nickname", with "Drab" and four random digits when the profile has no nickname.
  std::string networkNickname() const;

  // --- connection, regions and counts ---
  // Indices outside 0 to 6 are ignored.
  void SwitchRegion(int region);

  // --- version gate and links ---
  void Get0();  // opens the info link
  void Get1();  // opens the community link

  engine::Routine ServerFullRoutine();
  engine::Routine JoinTimeoutRoutine();
  engine::Routine LobbyReconnectRoutine(double delay);
  engine::Routine VersionCheckRoutine();
  engine::Routine InfoLinkRoutine();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onLateUpdate() override;

  void onRoomListUpdate(const std::vector<engine::net::RoomInfo>& entries) override;
  void onDisconnected(int cause) override;
  void onConnected() override;
  void onCreateRoomFailed(int code, const std::string& message) override;
  void onJoinedRoom() override;
  void onJoinRoomFailed(int code, const std::string& message) override;

  const engine::MethodTable* methods() const override;

 private:
  // Idle; walking the rooms with a request outstanding; showing the notice that ends a search.
  enum class Search { Idle, Walking, Notice };

  std::string levelTag() const;
  std::string fallbackNickname() const;
  void showOverlay(bool shown);
  void showInfoPanel(bool shown);
  void setInteractable(engine::Button* button, bool interactable);
  void setInteractable(const engine::Ref<engine::Button>& button, bool interactable);
  engine::Button* regionButton(int region) const;
  // Connects to the region of `CloudRegion` (the stored settings when it is out of range).
  bool connectToCurrentRegion();
  void scheduleReconnect(double firstDelay);
  // (Re)starts the timeout for the answer to the request just sent.
  void awaitAnswer();
  // Ends a search that cannot go on with the server-full notice.
  void endSearchNotice();
  // Writes the scene of the search into the room manager before a join request.
  void handGameSceneToRoomManager();
  void setText(const engine::Ref<engine::Text>& label, std::string text);
  void emptyRoomCache();

  Search search_ = Search::Idle;
  bool listening_ = false;
  RetryDelay reconnectDelay_;
  RetryDelay versionDelay_;
  RetryDelay infoDelay_;

  static inline engine::PerWorld<engine::Ref<NetworkLobby>> instance_;
};

}  // namespace game

#pragma once
// The multiplayer client of one world: connection, regions, lobby and room list, rooms,
// network instantiation, network views, remote calls and sync.
//
// It is a world system: the frame's network pump reads the socket and delivers callbacks, room
// events, remote calls and sync to the game on the main thread; the frame's network send writes
// the sync of owned objects and flushes what the frame queued in one datagram per channel.
//
// It does no I/O of its own: the connection is a Transport (ENet unless one is given), so its
// rules run as well against a recording transport or a fuzzer's datagrams.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/System.h"
#include "engine/core/Value.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"
#include "engine/net/NetworkTypes.h"
#include "engine/net/Transport.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace engine::net {

class NetworkBehaviour;
class NetworkView;

class NetworkClient : public WorldSystem {
 public:
  // Without a transport the client speaks ENet.
  explicit NetworkClient(World& world, std::unique_ptr<Transport> transport = nullptr);
  ~NetworkClient() override;
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;

  // The world's client, added on first use.
  static NetworkClient& attach(World& world);

  ClientSettings& settings() { return settings_; }

  // --- connection --------------------------------------------------------------------------
  // Each returns whether the request was accepted; the outcome arrives as the connected or the
  // disconnected callback. Accepted only while not connected (also right after disconnect()).
  bool connectUsingSettings();
  bool connectToRegion(std::string_view token);  // false for an unknown token
  bool reconnect();                              // the address and region of the last connection
  void disconnect();                             // the disconnected callback follows, cause 0
  bool isConnected() const;
  const std::string& region() const { return region_; }
  int ping() const;  // round trip in milliseconds, 0 while not connected

  // Cut to proto::kMaxNicknameLength bytes on a character boundary; a nickname with control
  // characters is refused.
  bool setNickname(std::string_view nickname);
  const std::string& nickname() const { return nickname_; }

  // While the game loop stalls (the application in the background), a thread keeps the
  // connection serviced for at most this many seconds; 0 switches it off.
  void setKeepAliveInBackground(float seconds);
  float keepAliveInBackground() const { return keepAliveSeconds_; }

  // --- lobby and rooms ---------------------------------------------------------------------
  bool joinLobby();
  bool inLobby() const { return inLobby_; }
  bool joinRoom(std::string_view name);
  bool createRoom(std::string_view name, const RoomOptions& options);
  bool leaveRoom(bool becomeInactive = true);
  bool inRoom() const;
  // A leave of the current room is under way, also one asked for while its join was.
  bool leavingRoom() const { return state_ == State::Leaving; }
  const Room* currentRoom() const;
  const Player* localPlayer() const;

  // Loads a scene and holds room messages until its loaded notification has been handled.
  void loadScene(int buildIndex);

  // --- objects, views and calls ------------------------------------------------------------
  // Builds the template inactive, gives its network views ids in hierarchy order with the local
  // player as owner, activates it, and announces it to the room. Null outside a room or for an
  // unknown template.
  GameObject* instantiate(std::string_view templateName, Vec3 position, Quat rotation, int group = 0);
  bool call(NetworkView& view, std::string_view method, CallTarget target, std::vector<Value> args);
  // Removes the view's buffered calls of that name from the room (every call when empty).
  bool removeBufferedCalls(NetworkView& view, std::string_view method = {});
  // The player whose remote call is running; null outside one.
  const Player* callSender() const;
  NetworkView* findView(int viewId) const;

  // --- callbacks ---------------------------------------------------------------------------
  void addListener(NetworkBehaviour& listener);
  void removeListener(NetworkBehaviour& listener);

  void requestStats(std::function<void(const proto::Stats&)> done);

  // --- world system ------------------------------------------------------------------------
  SystemOrder order() const override { return SystemOrder::Network; }
  void networkPump(World&) override;
  void networkSend(World&) override;

  // Waits up to `ms` for traffic on the sockets of every client in the process; the stepping
  // helper calls it between steps.
  static void waitForTraffic(int ms);
  // Waits up to `wait` for traffic on the sockets of these clients; ready[i] tells whether the
  // socket of clients[i] has something to read. For programs that run many clients and step
  // only those with something to do.
  static void waitForTraffic(std::span<NetworkClient* const> clients, std::chrono::microseconds wait,
                             std::vector<char>& ready);

 private:
  friend class NetworkView;
  enum class State { Idle, Connecting, Handshake, Ready, Joining, InRoom, Leaving };
  struct Disconnected {
    int cause;
  };
  using Event = std::variant<Disconnected, proto::Message>;

  bool connect(std::string address, std::string region);
  void closeLink(bool graceful);
  void readSocket();
  void translate(TransportEvent& e);
  void deliver(Event& e);
  void handle(proto::Message& m);
  void onInstantiated(const proto::Instantiate& m);
  void onCall(const proto::Call& m);
  void runCall(NetworkView& view, const std::string& method, std::span<const Value> args, int sender);
  void registerView(NetworkView& view);
  void unregisterView(NetworkView& view);
  void dropRoom();
  void destroyObjectsOf(int actor);
  bool send(const proto::Message& m, int channel = proto::kReliableChannel);
  void flush();
  template <class F>
  void emit(F&& f);
  void onSceneLoaded(int index);

  World& world_;
  ClientSettings settings_;
  State state_ = State::Idle;
  std::string region_;
  std::string lastAddress_;
  std::string lastRegion_;
  bool hadConnection_ = false;
  std::string nickname_;
  std::uint32_t connectionId_ = 0;

  std::unique_ptr<Transport> transport_;
  bool linkOpen_ = false;  // a connection is open, answered or not
  bool linkUp_ = false;    // it has been answered: datagrams can go out
  std::vector<TransportEvent> arrived_;
  proto::DatagramBuilder out_[proto::kChannelCount];

  std::deque<Event> events_;
  bool holding_ = false;
  int holdScene_ = -1;
  bool holdSceneLoaded_ = false;

  bool inLobby_ = false;
  bool leaveAfterJoin_ = false;
  std::optional<Room> room_;
  int localActor_ = 0;
  int nextViewNumber_ = 1;
  std::unordered_map<int, Ref<NetworkView>> views_;
  std::unordered_map<int, std::vector<Ref<GameObject>>> objectsByActor_;
  // The actor whose call runs (0: none); looked up each time, since a call may end the room.
  int callSenderActor_ = 0;

  std::vector<Ref<NetworkBehaviour>> listeners_;
  int emitting_ = 0;
  std::deque<std::function<void(const proto::Stats&)>> statsWaiters_;

  float keepAliveSeconds_ = 0;
  std::uint64_t sceneListener_ = 0;
};

// The client of the current world, added on first use.
NetworkClient& client();

}  // namespace engine::net

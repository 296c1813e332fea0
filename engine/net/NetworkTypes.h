#pragma once
// What the multiplayer client reports: players, rooms, room-list entries, disconnect causes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/protocol/Protocol.h"

namespace engine::net {

using CallTarget = proto::CallTarget;

// Why a connection ended, as the disconnected callback reports it.
enum DisconnectCause : int {
  kNoCause = 0,          // the client asked for it
  kUnreachable = 1,      // the service could not be reached
  kTimedOut = 2,         // the service stopped answering
  kConnectionLost = 3,   // the service closed the connection (it is shutting down)
  kRefusedVersion = 4,   // the service speaks another protocol
  kCutOff = 5,           // the service cut this client off for breaking its rules
  kUserLimit = 12,       // the service's limit of concurrent users is reached
};

// What a cause means, for messages to a person.
inline const char* causeName(int cause) {
  switch (cause) {
    case kNoCause: return "closed by the client";
    case kUnreachable: return "the service could not be reached";
    case kTimedOut: return "the service stopped answering";
    case kConnectionLost: return "the service closed the connection";
    case kRefusedVersion: return "the service speaks another protocol";
    case kCutOff: return "the service cut the client off for breaking its rules";
    case kUserLimit: return "the service is full";
    default: return "an unknown cause";
  }
}

struct Player {
  int actorId = 0;
  std::string nickname;
  std::string userId;  // a per-connection id when the room publishes user ids
  bool isLocal = false;
};

struct RoomInfo {
  std::string name;
  std::uint8_t maxPlayers = 0;  // 0 in an entry that reports the room's removal
  int playerCount = 0;
};

struct RoomOptions {
  bool visible = true;
  bool open = true;
  std::uint8_t maxPlayers = 0;
  bool publishUserId = false;
};

class Room {
 public:
  const std::string& name() const { return name_; }
  int playerCount() const { return static_cast<int>(players_.size()); }  // self included
  std::uint8_t maxPlayers() const { return maxPlayers_; }
  const std::vector<Player>& players() const { return players_; }
  const Player* player(int actorId) const {
    for (auto& p : players_)
      if (p.actorId == actorId) return &p;
    return nullptr;
  }

 private:
  friend class NetworkClient;
  std::string name_;
  std::uint8_t maxPlayers_ = 0;
  std::vector<Player> players_;
};

// Where the client connects: scene data. An empty address asks `localService` for the address
// of a server inside this process (the game's composition starts one); without it an empty
// address cannot be reached.
struct ClientSettings {
  std::string serverAddress;
  std::function<std::string()> localService;
  std::string defaultRegion = "eu";
  std::string gameVersion;  // empty: the build's game version
  double timeoutSeconds = 10;
};

}  // namespace engine::net

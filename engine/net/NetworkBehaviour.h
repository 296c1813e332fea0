#pragma once
// The base of components that receive the multiplayer client's callbacks once registered with
// NetworkClient::addListener. Callbacks arrive on the main thread, in the frame's network pump.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/net/NetworkTypes.h"

namespace engine::net {

class NetworkBehaviour : public Component {
 public:
  virtual void onConnected() {}
  virtual void onDisconnected(int /*cause*/) {}
  virtual void onRoomListUpdate(const std::vector<RoomInfo>& /*entries*/) {}
  virtual void onJoinedRoom() {}
  virtual void onJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void onCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void onLeftRoom() {}
  virtual void onPlayerEntered(const Player&) {}
  virtual void onPlayerLeft(const Player&) {}
};

}  // namespace engine::net

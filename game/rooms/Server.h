#pragma once
// One entry of the menu's server list: pressing it hands its room-name prefix, player limit,
// game scene and number of room slots to the lobby, which searches a room for it.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class MethodTable;
}

namespace game {

class Server : public engine::Component {
 public:
  std::string RoomPrefix;
  std::uint8_t PlayerLimit = 0;
  int GameSceneIndex = 0;
  int RoomSlots = 0;  // the rooms numbered 1 to this value

  void JoinServer();

  const engine::MethodTable* methods() const override;
};

}  // namespace game

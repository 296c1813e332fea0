/*
 * Passes the entry's settings to the current lobby; with no lobby instance the call does nothing,
 * and the method table makes JoinServer callable by name.
 */
#include "game/rooms/Server.h"

#include "engine/core/Methods.h"
#include "game/rooms/NetworkLobby.h"

namespace game {

void Server::JoinServer() {
  if (NetworkLobby* lobby = NetworkLobby::Instance())
    lobby->StartMatchmaking(RoomPrefix, PlayerLimit, GameSceneIndex, RoomSlots);
}

const engine::MethodTable* Server::methods() const {
  static const engine::MethodTable table = engine::MethodTable().add("JoinServer", &Server::JoinServer);
  return &table;
}

}  // namespace game

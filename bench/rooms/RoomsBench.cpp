// The lobby's room-list handling: the full list that arrives on joining the service's lobby,
// and the one-room changes that follow, against the largest list a region can hold.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/ui/Graphic.h"
#include "engine/net/NetworkClient.h"
#include "game/rooms/NetworkLobby.h"

namespace {

using engine::net::RoomInfo;

struct Menu {
  Menu() : scope(world) {
    engine::log::setEnabled(false);
    // An address that is refused at once: no connection, no embedded server.
    engine::net::NetworkClient::attach(world).settings().serverAddress = "127.0.0.1:no-port";
    lobby = &world.createObject("Lobby").addComponent<game::NetworkLobby>();
    lobby->PlayersText = &world.createObject("Players").addComponent<engine::Text>();
  }
  engine::World world;
  engine::WorldScope scope;
  game::NetworkLobby* lobby;
};

std::vector<RoomInfo> rooms(int n) {
  std::vector<RoomInfo> list;
  for (int i = 0; i < n; ++i) list.push_back({"ffa dm 1" + std::to_string(i + 1), 10, i % 11});
  return list;
}

void BM_FullRoomList(benchmark::State& state) {
  Menu menu;
  const std::vector<RoomInfo> list = rooms(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    menu.lobby->RoomCache.clear();
    menu.lobby->onRoomListUpdate(list);
    benchmark::DoNotOptimize(menu.lobby->PlayerTotal);
  }
}
BENCHMARK(BM_FullRoomList)->Arg(100)->Arg(1000);

void BM_OneRoomChanges(benchmark::State& state) {
  Menu menu;
  const int n = static_cast<int>(state.range(0));
  menu.lobby->onRoomListUpdate(rooms(n));
  std::vector<RoomInfo> change = {{"ffa dm 1" + std::to_string(n / 2), 10, 0}};
  for (auto _ : state) {
    change[0].playerCount = (change[0].playerCount + 1) % 10;
    menu.lobby->onRoomListUpdate(change);
    benchmark::DoNotOptimize(menu.lobby->PlayerTotal);
  }
}
BENCHMARK(BM_OneRoomChanges)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();

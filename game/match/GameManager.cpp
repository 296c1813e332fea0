/*
 * Publishes itself as the world's match manager and places the local body. SpawnPlayer and
 * RespawnPlayer both draw their pose from randomSpawnPose, and Spawned lets the creation through
 * once.
 */
#include "game/match/GameManager.h"

#include "engine/core/Methods.h"
#include "engine/core/Random.h"
#include "engine/net/NetworkClient.h"

namespace game {

namespace {
constexpr const char* kPlayerTemplate = "PP";
}

const engine::MethodTable* GameManager::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("Leave", &GameManager::Leave);
    return t;
  }();
  return &table;
}

// A manager created later in the same world takes the place of the earlier one.
void GameManager::onCreate() { *instance_ = this; }

void GameManager::randomSpawnPose(engine::Vec3& position, engine::Quat& rotation) {
  // Set first as the fallback, which also serves when the drawn spawn point no longer exists.
  position = transform().position();
  rotation = transform().rotation();
  if (SpawnPoints.empty()) return;
  const int i = world().random().range(0, static_cast<int>(SpawnPoints.size()));
  if (engine::Transform* point = SpawnPoints[static_cast<std::size_t>(i)].get()) {
    position = point->position();
    rotation = point->rotation();
  }
}

void GameManager::SpawnPlayer() {
  if (Spawned) return;
  // Set before the body is created, so that a call arriving during the creation returns at the
  // test above.
  Spawned = true;
  engine::Vec3 position;
  engine::Quat rotation;
  randomSpawnPose(position, rotation);
  PlayerObject = engine::net::NetworkClient::attach(world()).instantiate(kPlayerTemplate, position, rotation, 0);
}

void GameManager::RespawnPlayer() {
  if (!PlayerObject || !Spawned) {
    SpawnPlayer();
    return;
  }
  engine::Vec3 position;
  engine::Quat rotation;
  randomSpawnPose(position, rotation);
  PlayerObject->transform().setPositionAndRotation(position, rotation);
}

void GameManager::Leave() { engine::net::NetworkClient::attach(world()).leaveRoom(true); }

}  // namespace game

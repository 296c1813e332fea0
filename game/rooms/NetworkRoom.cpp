/*
 * Carries one match from the joined room to the menu. Joining loads the game scene, whose load
 * event sets `InGame` and spawns the player; leaving or losing the connection then ends the match
 * through `SaveAndReturnToMenu`. `ended_` silences callbacks that still arrive before the object
 * is destroyed.
 */
#include "game/rooms/NetworkRoom.h"

#include <string>

#include "engine/core/Methods.h"
#include "engine/net/NetworkClient.h"
#include "engine/net/NetworkView.h"
#include "game/common/ProfileKeys.h"
#include "game/match/GameManager.h"
#include "game/match/NetworkPlayer.h"
#include "game/rooms/ChatMaster.h"
#include "game/rooms/CloudRegion.h"

namespace game {

namespace {
constexpr float kKeepAliveSeconds = 10;
engine::net::NetworkClient& netClient(engine::World& world) { return engine::net::NetworkClient::attach(world); }
}  // namespace

const engine::MethodTable* NetworkRoom::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("SaveAndReturnToMenu", &NetworkRoom::SaveAndReturnToMenu);
    t.add("KickForCheating", &NetworkRoom::KickForCheating);
    t.add("SpawnLocalPlayer", &NetworkRoom::SpawnLocalPlayer);
    t.add("LoadGameScene", &NetworkRoom::LoadGameScene);
    return t;
  }();
  return &table;
}

void NetworkRoom::onCreate() {
  // A live manager wins over a newly created copy, unless it is already being destroyed; then the
  // new one takes its place.
  if (NetworkRoom* live = Instance(); live && live != this && !live->gameObject().destroying()) {
    world().destroy(gameObject());
    // Returns before `instance_` is written, so `isInstance` stays false for the copy and
    // `onEnable` registers nothing.
    return;
  }
  *instance_ = this;
  world().keepAcrossLoads(gameObject());
}

void NetworkRoom::onEnable() {
  // A second copy waits for its destruction without hearing anything.
  if (!isInstance() || registered_) return;
  // Pairs each registration with one removal, so repeated enabling cannot add the listeners twice.
  registered_ = true;
  netClient(world()).addListener(*this);
  sceneListener_ = world().sceneLoaded().connect(*this, [this](int index) { OnSceneLoaded(index); });
}

void NetworkRoom::onDisable() {
  if (!registered_) return;
  registered_ = false;
  netClient(world()).removeListener(*this);
  world().sceneLoaded().disconnect(sceneListener_);
}

void NetworkRoom::onJoinedRoom() {
  // A join that nobody waits for any more (the search gave up) is left at once: no match.
  if (ended_ || netClient(world()).leavingRoom()) return;
  LoadGameScene();
}

void NetworkRoom::LoadGameScene() {
  engine::net::NetworkClient& client = netClient(world());
  client.setKeepAliveInBackground(kKeepAliveSeconds);
  client.loadScene(GameSceneIndex);
}

void NetworkRoom::OnSceneLoaded(int buildIndex) {
  // The manager hears of every scene load while it is registered; only the game scene's starts the
  // match.
  if (ended_ || buildIndex != GameSceneIndex) return;
  InGame = true;
  SpawnLocalPlayer();
}

void NetworkRoom::SpawnLocalPlayer() {
  // Without a match manager nothing is spawned.
  if (GameManager* manager = GameManager::Instance()) manager->SpawnPlayer();
}

void NetworkRoom::onPlayerEntered(const engine::net::Player& player) {
  if (ended_) return;
  // While the game scene is still loading there is no body to re-send from and no chat.
  if (GameManager* manager = GameManager::Instance(); manager && manager->PlayerObject)
    if (auto* body = manager->PlayerObject->getComponent<NetworkPlayer>()) body->SendWeaponIndex(body->weaponIndex());
  // The chat is looked up separately, so the join is announced even when the local player has no
  // body.
  if (ChatMaster* chat = ChatMaster::Instance()) chat->GetMessage(player.nickname + " connected", 1);
}

void NetworkRoom::onPlayerLeft(const engine::net::Player& player) {
  if (ended_) return;
  if (ChatMaster* chat = ChatMaster::Instance()) chat->ShowDisconnected(player.nickname);
}

void NetworkRoom::onLeftRoom() {
  // Leaving before the game scene has loaded does not end a match, so the manager stays for the
  // next join.
  if (InGame) SaveAndReturnToMenu();
}

void NetworkRoom::onDisconnected(int) {
  if (!InGame || ended_) return;
  // Reset before the menu loads, because the lobby created there connects to the region stored
  // here.
  CloudRegion() = 0;
  SaveAndReturnToMenu();
}

void NetworkRoom::SaveAndReturnToMenu() {
  if (ended_) return;
  // Set first, so a leave or disconnect reported during the steps below returns at once.
  ended_ = true;
  world().settings().setInt(keys::kMatchPoints, MatchPoints);
  if (InGame)
    if (GameManager* manager = GameManager::Instance(); manager && manager->LeavingOverlay)
      manager->LeavingOverlay->setActive(true);
  world().loadScene(MenuSceneIndex);
  // The object is kept across loads, so loading the menu would not remove it.
  world().destroy(gameObject());
}

void NetworkRoom::KickForCheating() {
  if (kicking_ || ended_) return;
  // Set before leaving, so a repeated call cannot announce the kick twice.
  kicking_ = true;
  engine::net::NetworkClient& client = netClient(world());
  ChatMaster* chat = ChatMaster::Instance();
  // Sent while the client is still in the room, since the call goes to the room's other players.
  if (chat && chat->View) chat->View->rpc("GetMessage", engine::net::CallTarget::Others,
                                          client.nickname() + " has been kicked for cheating", 2);
  // The kick is never refused: without a match manager the room is left directly.
  if (GameManager* manager = GameManager::Instance())
    manager->Leave();
  else
    client.leaveRoom(true);
}

}  // namespace game

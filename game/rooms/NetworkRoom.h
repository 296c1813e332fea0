#pragma once
// The room manager: carries the client from joining a room into the match and back to the
// menu. It exists once, survives scene loads until the match ends, announces players entering
// and leaving in the chat, and offers the kick of a cheating player.

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/net/NetworkBehaviour.h"

namespace engine {
class MethodTable;
}

namespace game {

class NetworkRoom : public engine::net::NetworkBehaviour {
 public:
  // The live room manager of the current world; null when there is none.
  static NetworkRoom* Instance() { return instance_->get(); }

  bool InGame = false;     // from the game scene's load on; the object goes when the match ends
  int GameSceneIndex = 2;  // written by matchmaking before every join attempt
  int MenuSceneIndex = 1;
  int MatchPoints = 0;     // stored as "pp" when the match ends

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  void onJoinedRoom() override;
  void onPlayerEntered(const engine::net::Player& player) override;
  void onPlayerLeft(const engine::net::Player& player) override;
  void onLeftRoom() override;
  void onDisconnected(int cause) override;

  void OnSceneLoaded(int buildIndex);
  // Stores the points, shows the leaving overlay, loads the menu and destroys the room manager.
  // Runs once: a leave and a disconnect for the same loss end the match one time.
  void SaveAndReturnToMenu();
  // Tells the others and leaves the room; later calls while the kick is under way do nothing.
  void KickForCheating();
  // Whether a kick is under way.
  bool Kicking() const { return kicking_; }
  void SpawnLocalPlayer();
  void LoadGameScene();

  const engine::MethodTable* methods() const override;

 private:
  bool isInstance() const { return Instance() == this; }

  bool registered_ = false;
  bool ended_ = false;
  bool kicking_ = false;
  std::uint64_t sceneListener_ = 0;

  static inline engine::PerWorld<engine::Ref<NetworkRoom>> instance_;
};

}  // namespace game

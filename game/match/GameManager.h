#pragma once
// The match manager of a game scene: spawns the local player's body at a random spawn point,
// moves it on respawn, leaves the room, and holds the scene's tables that the bodies read.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/media/audio/AudioClip.h"
#include "engine/media/render/Material.h"

namespace engine {
class MethodTable;
}

namespace game {

class GameManager : public engine::Component {
 public:
  // One set of footstep clips, for one kind of ground.
  struct abc {
    std::vector<std::shared_ptr<const engine::AudioClip>> Clips;
  };

  // The match manager of the current world's game scene; null outside one.
  static GameManager* Instance() { return instance_->get(); }

  bool Spawned = false;                       // set by the first SpawnPlayer, never cleared
  engine::Ref<engine::GameObject> PlayerObject;   // the local body, once spawned
  engine::Ref<engine::GameObject> WeaponView;     // registered by the weapon view
  engine::Ref<engine::GameObject> LeavingOverlay;  // shown when the match ends
  std::vector<engine::Ref<engine::Transform>> SpawnPoints;
  std::vector<std::shared_ptr<engine::Material>> Skins;  // indexed by the stored skin minus 1
  std::vector<abc> FootstepSets;                          // indexed by surface number

  void onCreate() override;

  // Creates the local body once per match manager, on every client of the room.
  void SpawnPlayer();
  // Moves the living body to a random spawn point; without one, spawns it.
  void RespawnPlayer();
  // Leaves the room; the room manager's left-room callback ends the match.
  void Leave();

  const engine::MethodTable* methods() const override;

 private:
  // The pose of a random spawn point; the match manager's own pose when there is none.
  void randomSpawnPose(engine::Vec3& position, engine::Quat& rotation);

  static inline engine::PerWorld<engine::Ref<GameManager>> instance_;
};

}  // namespace game

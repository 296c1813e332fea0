#pragma once
// The profile view of the menu: nickname, player id, level with its experience bar, Tokens and
// Shards, and the offer of the last match's points as rewards. It owns the balance check that
// the shop starts after every purchase.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class MethodTable;
class Slider;
class Text;
}  // namespace engine

namespace game {

class Ship;

class Menu : public engine::Component {
 public:
  // The code the shop starts the balance check with after a Tokens purchase; any other code
  // watches Shards.
  static constexpr int kTokensCheck = 213;
  static constexpr double kBalanceCheckSeconds = 0.4316;
  static constexpr float kWipeVolumeScale = 17832;
  static constexpr const char* kCanvasName = "Canvas";

  engine::Ref<engine::Text> NameText;
  engine::Ref<engine::Slider> ExpBar;
  engine::Ref<engine::Text> LevelText;
  engine::Ref<engine::Text> IdText;
  engine::Ref<engine::GameObject> RewardsPanel;
  engine::Ref<engine::Text> RewardExpText;
  engine::Ref<engine::Text> RewardShardsText;
  engine::Ref<Ship> Shop;
  engine::Ref<engine::Text> ShardsText;
  engine::Ref<engine::Text> TokensText;

  void onStart() override;
  void RefreshLevel();
  void CollectRewards();
  void Quit();
  // The balance check: wipes the profile and restarts at the setup scene when the watched
  // balance has not changed after the wait.
  engine::Routine Ae(int currency);

  const engine::MethodTable* methods() const override;
};

}  // namespace game

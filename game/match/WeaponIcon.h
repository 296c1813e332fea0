#pragma once
// A weapon's picture for the icon bar and the index of the weapon model that the other clients
// show on this player's body; switching the weapon on announces that index.

#include <memory>

#include "engine/core/Component.h"
#include "engine/media/render/Sprite.h"

namespace game {

class WeaponIcon : public engine::Component {
 public:
  std::shared_ptr<engine::Sprite> Icon;
  int ModelIndex = 0;

  void onEnable() override;
  engine::Routine WeaponIconNotifyRoutine();
};

}  // namespace game

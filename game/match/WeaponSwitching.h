#pragma once
// The weapon switcher of the local player's weapon view: selects one gun at a time, refills
// every gun on respawn, and keeps the icon bar.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace game {

class WeaponSwitching : public engine::Component {
 public:
  // The weapon switcher of the current world's local weapon view; null when there is none.
  static WeaponSwitching* Instance() { return instance_->get(); }

  void onCreate() override;

  // Refills every gun and selects the first weapon.
  void RefreshWeapons();

 private:
  static inline engine::PerWorld<engine::Ref<WeaponSwitching>> instance_;
};

}  // namespace game

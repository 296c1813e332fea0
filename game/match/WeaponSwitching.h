#pragma once
// The weapon switcher of the local player's weapon view: keeps one gun switched on, steps to the
// next with the 2 key, refills every gun on respawn, and rebuilds the icon bar after each switch.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/math/Color.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/ScrollView.h"

namespace game {

class Gun;

class WeaponSwitching : public engine::Component {
 public:
  // A colour with 8-bit channels, given to the UI as channel / 255.
  struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    engine::Color toColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  };

  // The weapon switcher of the current world's local weapon view; null when there is none.
  static WeaponSwitching* Instance() { return instance_->get(); }

  int CurrentIndex = 0;
  std::vector<engine::Ref<Gun>> Guns;  // in the order of the icon bar
  engine::Ref<engine::AudioSource> SwitchSound;
  engine::Ref<engine::Image> IconTemplate;
  engine::Ref<engine::RectTransform> BarContent;
  engine::Ref<engine::ScrollView> BarScroll;
  Color32 IconColor;
  Color32 SelectedIconColor;
  engine::Ref<engine::Animator> SwitchAnimator;  // trigger "ItemSwitch"

  void onCreate() override;
  void onUpdate() override;

  // To Guns[n] when absolute, else n places on; an absolute index outside Guns does nothing.
  void SwitchWeapon(int n, bool absolute);
  // Refills every gun and selects the first weapon.
  void RefreshWeapons();
  void ScrollIconIntoView(engine::RectTransform& icon);
  engine::Routine WeaponBarRoutine();

 private:
  engine::GameObject* gunObject(int index) const;

  static inline engine::PerWorld<engine::Ref<WeaponSwitching>> instance_;
};

}  // namespace game

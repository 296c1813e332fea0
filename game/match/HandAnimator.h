#pragma once
// Sets the hold mode of the hands' animator each time it is switched on (on a weapon's object:
// at every switch to that weapon).

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/media/anim/Animator.h"

namespace game {

class HandAnimator : public engine::Component {
 public:
  int HoldMode = 0;
  engine::Ref<engine::Animator> HandsAnimator;  // integer "HoldMode"

  void onEnable() override {
    if (HandsAnimator) HandsAnimator->setInteger("HoldMode", HoldMode);
  }
};

}  // namespace game

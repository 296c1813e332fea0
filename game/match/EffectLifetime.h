#pragma once
// Removes an effect's object a fixed time after it starts, so that effects never pile up.

#include "engine/core/Component.h"

namespace game {

class EffectLifetime : public engine::Component {
 public:
  float Seconds = 2;

  void onStart() override;
};

}  // namespace game

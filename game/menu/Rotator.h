#pragma once
// Keeps its object turning by fixed steps at a fixed period.

#include "engine/core/Component.h"

namespace engine {
class MethodTable;
}

namespace game {

class Rotator : public engine::Component {
 public:
  static constexpr float kPeriod = 0.015f;

  // Degrees per step about the object's own x, y and z axes.
  float AngleX = 0;
  float AngleY = 0;
  float AngleZ = 0;

  void onEnable() override;
  void onDisable() override;
  void Rotate();

  const engine::MethodTable* methods() const override;
};

}  // namespace game

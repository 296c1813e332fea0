#pragma once
// A component without behaviour, for scene objects to carry; its start and frame steps do nothing.

#include "engine/core/Component.h"

namespace game {

class Organ : public engine::Component {
 public:
  void onStart() override {}
  void onUpdate() override {}
};

}  // namespace game

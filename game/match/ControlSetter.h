#pragma once
// Shows one control set of the local player's body each time it is enabled.

#include "engine/core/Component.h"

namespace game {

class ControlSetter : public engine::Component {
 public:
  int SetIndex = 0;

  // Without a local body, or with an index outside its sets, nothing changes.
  void onEnable() override;
};

}  // namespace game

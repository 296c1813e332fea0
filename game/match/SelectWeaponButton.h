#pragma once
// Behind a tap on an icon of the weapon bar: selects the weapon whose index is the icon's place
// among its siblings.

#include "engine/core/Component.h"

namespace engine {
class MethodTable;
}

namespace game {

class SelectWeaponButton : public engine::Component {
 public:
  void Select();
  const engine::MethodTable* methods() const override;
};

}  // namespace game

#pragma once
// Opens a link in the system's browser when a UI element bound to it is pressed; the link is
// the binding's argument.

#include <string>

#include "engine/core/Component.h"

namespace engine {
class MethodTable;
}

namespace game {

class Hyperlink : public engine::Component {
 public:
  void OpenLink(std::string url);

  const engine::MethodTable* methods() const override;
};

}  // namespace game

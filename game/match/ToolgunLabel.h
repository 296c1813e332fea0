#pragma once
// A caption and a number for a tool's label; nothing in the game reads or calls it.

#include <string>

#include "engine/core/Component.h"

namespace game {

class ToolgunLabel : public engine::Component {
 public:
  std::string Caption = "Toolgun";
  int Number = 0;

  void SetLabel(const std::string& text);
  void DestroySelf();
};

}  // namespace game

#pragma once
// A chooser over scene objects of which one is shown at a time: previous and next step through
// them, and the shown object's name is stored under a key of the profile.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class MethodTable;
}

namespace game {

class GunChanger : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> Items;
  std::string Key;
  std::string DefaultName;
  int Position = 0;
  bool Found = false;

  void onStart() override;
  void SelectPrevious();
  void SelectNext();

  const engine::MethodTable* methods() const override;

 private:
  void showPosition();
};

}  // namespace game

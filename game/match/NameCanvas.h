#pragma once
// A player's floating name tag, turned each frame so that its text faces the main camera.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/media/render/WorldText.h"

namespace game {

class NameCanvas : public engine::Component {
 public:
  engine::Ref<engine::WorldText> Label;  // the tag's text; the player body writes the nickname

  void onLateUpdate() override;
};

}  // namespace game

#pragma once
// Plays a clip that it is given at a fixed volume, for whatever the scene binds to it.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/media/audio/AudioClip.h"
#include "engine/media/audio/AudioSource.h"

namespace game {

class Pleu : public engine::Component {
 public:
  static constexpr float kVolumeScale = 0.6f;

  engine::Ref<engine::AudioSource> Source;

  void go(std::shared_ptr<const engine::AudioClip> clip);
};

}  // namespace game

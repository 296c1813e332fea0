#pragma once
// A weapon's shot sound on every client: remote call "b"(int) selects the shot clip, remote
// call "a"() plays it with a slightly random pitch.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/media/audio/AudioClip.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/net/NetworkView.h"

namespace game {

class SoundSync : public engine::Component {
 public:
  static constexpr float kMinPitch = 0.9f;
  static constexpr float kMaxPitch = 1.1f;

  engine::Ref<engine::net::NetworkView> View;
  engine::Ref<engine::AudioSource> Source;
  std::vector<std::shared_ptr<const engine::AudioClip>> ShotClips;

  // Selects shot clip i; an index outside ShotClips changes nothing.
  void b(int i);
  // Sets a pitch from 0.9 to 1.1 (both included) on Source and plays the selected clip, if any.
  void a();

  const std::shared_ptr<const engine::AudioClip>& shotClip() const { return ShotClip; }
  const engine::MethodTable* methods() const override;

 private:
  std::shared_ptr<const engine::AudioClip> ShotClip;
};

}  // namespace game

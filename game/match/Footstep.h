#pragma once
// The footstep sound of a body's copy on the other clients: keeps the clip set that the owner's
// StepSounds announced (remote call "a" with the surface number) and plays a step whenever an
// animation invokes "a" by name.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/media/audio/AudioClip.h"
#include "engine/media/audio/AudioSource.h"

namespace engine {
class Random;
}

namespace game {

class Footstep : public engine::Component {
 public:
  using Clips = std::vector<std::shared_ptr<const engine::AudioClip>>;

  engine::Ref<engine::AudioSource> Source;

  // The match manager's clip set of a surface number; null when the number has no entry (or
  // there is no match manager), so that an unknown number changes nothing.
  static const Clips* ClipSet(int surface);
  // Plays one clip of the set, chosen at random, as a one-shot; an empty set plays nothing.
  static void PlayRandom(engine::AudioSource* source, const Clips& clips, engine::Random& random);

  // Remote call "a"(int): takes the clip set of the surface number; nothing plays.
  void a(int surface);
  // Invoked by name from animations, also while disabled: plays a step only while enabled.
  void a();

  const Clips& stepClips() const { return StepClips; }
  const engine::MethodTable* methods() const override;

 private:
  Clips StepClips;
};

}  // namespace game

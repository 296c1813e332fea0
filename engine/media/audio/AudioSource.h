#pragma once
// Plays clips on its object: its own clip from the start, and one-shots over it.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/media/audio/AudioClip.h"

namespace engine {

class AudioSource : public Component {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);

  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  void setClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }

  // 0..1; values outside are clamped and NaN is ignored.
  float volume() const { return volume_; }
  void setVolume(float volume);
  // A factor on the playing rate (and so on the pitch and the length); a value that is not
  // finite is ignored. 0 holds the sound where it is.
  float pitch() const { return pitch_; }
  void setPitch(float pitch);
  bool loop = false;

  // Plays the own clip from its start, replacing what the own clip was playing.
  void play();
  // Stops the own clip and every one-shot.
  void stop();
  // Plays a clip once over whatever plays, at the source's volume times the scale. The scale is
  // passed on as given, above 1 too: loudness is the mixer's to limit. A null clip is ignored.
  void playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);
  // Whether the own clip or a one-shot is still sounding.
  bool isPlaying() const;

 private:
  struct Voice {
    double end;  // unscaled time at which it falls silent; infinity for loops and pitch 0
  };
  double now() const;
  double endOf(const AudioClip& clip, bool looping) const;

  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1;
  float pitch_ = 1;
  bool playing_ = false;
  Voice own_{0};
  std::vector<Voice> oneShots_;
};

}  // namespace engine

/*
 * Keeps track of what sounds by end times on the world's unscaled clock, without asking the
 * backend. Starting a sound stores its end and passes a description to the audio system if the
 * world has one, so isPlaying answers the same in a world without audio.
 */
#include "engine/media/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/media/audio/AudioSystem.h"

namespace engine {

// Copies the settings but no playback state: the copy starts silent.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other), clip_(other.clip_), volume_(other.volume_), pitch_(other.pitch_) {
  loop = other.loop;
}

void AudioSource::setVolume(float volume) {
  if (!std::isnan(volume)) volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::setPitch(float pitch) {
  if (std::isfinite(pitch)) pitch_ = pitch;
}

double AudioSource::now() const { return world().time().unscaledTime; }

double AudioSource::endOf(const AudioClip& clip, bool looping) const {
  // Pitch 0 would divide by zero below. Otherwise a 2 s clip at pitch 2 or -2 ends 1 s from now.
  if (looping || pitch_ == 0) return std::numeric_limits<double>::infinity();
  return now() + static_cast<double>(clip.length()) / std::fabs(static_cast<double>(pitch_));
}

void AudioSource::play() {
  if (!clip_) return;
  playing_ = true;
  own_.end = endOf(*clip_, loop);
  if (auto* audio = world().system<AudioSystem>())
    audio->backend().play({gameObject().name(), clip_->name(), volume_, 1.0f, pitch_, false, loop, now(), clip_, this});
}

void AudioSource::stop() {
  // Read before the state is cleared, or the backend would never hear of the stop.
  bool was = isPlaying();
  playing_ = false;
  oneShots_.clear();
  if (was)
    if (auto* audio = world().system<AudioSystem>()) audio->backend().stopSource(*this, now());
}

void AudioSource::playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (!clip) return;
  double t = now();
  // Voices that have ended are dropped here, so the list does not grow with every one-shot.
  std::erase_if(oneShots_, [t](const Voice& v) { return v.end <= t; });
  oneShots_.push_back({endOf(*clip, false)});
  if (auto* audio = world().system<AudioSystem>())
    audio->backend().play({gameObject().name(), clip->name(), volume_, volumeScale, pitch_, true, false, t, clip, this});
}

bool AudioSource::isPlaying() const {
  double t = now();
  if (playing_ && own_.end > t) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [t](const Voice& v) { return v.end > t; });
}

}  // namespace engine

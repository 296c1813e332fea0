/*
 * Holds the defaults of the audio service: a headless backend stands in for a null one, so
 * backend() has an object to return.
 */
#include "engine/media/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/media/audio/AudioSource.h"

namespace engine {

float HeadlessAudioBackend::mixedGain(const AudioPlay& p) {
  float g = p.gain();
  // A gain of 1.6 gives 1, as does infinity; NaN and negative infinity give 0.
  return std::isfinite(g) ? std::clamp(g, 0.0f, kMaxGain) : (g > 0 ? kMaxGain : 0.0f);
}

void AudioBackend::stopSource(const AudioSource& source, double time) { stop(source.gameObject().name(), time); }

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<HeadlessAudioBackend>();
}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<HeadlessAudioBackend>()) {}

}  // namespace engine

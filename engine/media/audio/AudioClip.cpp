/*
 * Builds mono clips in code: the tone and silence makers size a buffer at 44100 samples a second,
 * fill it or leave it at zero, and pass it to the constructor.
 */
#include "engine/media/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int kRate = 44100;

std::size_t sampleCount(float seconds) {
  // The negated test catches NaN as well as zero and negatives, so a bad length gives an empty
  // clip. 0.5 s gives 22050 samples.
  if (!(seconds > 0)) return 0;
  // Ten minutes is far beyond any effect; longer requests are cut there.
  return static_cast<std::size_t>(std::min(seconds, 600.0f) * kRate);
}
}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate < 1 ? kRate : sampleRate) {}

std::shared_ptr<AudioClip> AudioClip::tone(std::string name, float hz, float seconds, float amplitude) {
  std::vector<float> s(sampleCount(seconds));
  // Radians per sample. A frequency that is not finite counts as 0.
  const float step = 2.0f * 3.14159265358979323846f * (std::isfinite(hz) ? hz : 0.0f) / kRate;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = amplitude * std::sin(step * static_cast<float>(i));
  return std::make_shared<AudioClip>(std::move(name), std::move(s), kRate);
}

std::shared_ptr<AudioClip> AudioClip::silence(std::string name, float seconds) {
  return std::make_shared<AudioClip>(std::move(name), std::vector<float>(sampleCount(seconds)), kRate);
}

}  // namespace engine

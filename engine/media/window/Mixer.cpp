/*
 * Adds mono voices into one interleaved stereo buffer. `start` appends a voice, `mix` moves each
 * one along its clip by its rate and only flags those that run out, and `collect` erases the
 * flagged ones. Keeping the two steps apart means that mixing releases no clip.
 */
#include "engine/media/window/Mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/media/audio/AudioClip.h"

namespace engine {

double Mixer::rateFor(const AudioClip& clip, float pitch) const {
  // Direction is dropped: pitch -2 plays forwards at double speed, and a pitch that is not finite
  // counts as 1. A 22050 Hz clip at pitch 2 on a 44100 Hz device advances 1 sample per frame.
  const double p = std::isfinite(pitch) ? std::fabs(static_cast<double>(pitch)) : 1.0;
  return p * static_cast<double>(clip.sampleRate()) / static_cast<double>(outputRate_);
}

Mixer::Voice* Mixer::start(std::shared_ptr<const AudioClip> clip, std::uint64_t source, bool own, bool loop, float pitch) {
  if (!clip || clip->samples().empty()) return nullptr;
  if (own)
    for (Voice& v : voices_)
      if (v.own && v.source == source) v.done = true;
  collect();
  if (voices_.size() >= kMaxVoices) {
    // Voices are appended and erasing keeps their order, so the first one-shot found is the
    // oldest. If sources' own clips fill every place, the new sound is refused.
    auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.own; });
    if (oldest == voices_.end()) return nullptr;
    voices_.erase(oldest);
  }
  Voice v;
  v.rate = rateFor(*clip, pitch);
  v.clip = std::move(clip);
  v.source = source;
  v.own = own;
  v.loop = loop;
  voices_.push_back(std::move(v));
  // Points into the vector: good only until voices are next added or erased.
  return &voices_.back();
}

void Mixer::stopSource(std::uint64_t source) {
  for (Voice& v : voices_)
    if (v.source == source) v.done = true;
  collect();
}

void Mixer::collect() {
  std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

void Mixer::mix(float* out, int frames) {
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  for (Voice& v : voices_) {
    if (v.done) continue;
    const std::vector<float>& s = v.clip->samples();
    const double n = static_cast<double>(s.size());
    for (int f = 0; f < frames; ++f) {
      if (v.position >= n) {
        if (!v.loop || v.rate <= 0) {
          v.done = true;
          break;
        }
        v.position = std::fmod(v.position, n);
      }
      // Linear between neighbouring samples; a looping clip wraps to its start.
      const auto i = static_cast<std::size_t>(v.position);
      // Position 2.25 between samples 0.4 and 0.8 gives 0.4 + 0.4 * 0.25 = 0.5.
      const float frac = static_cast<float>(v.position - static_cast<double>(i));
      const float a = s[i];
      const float b = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
      const float x = a + (b - a) * frac;
      out[2 * f] += x * v.left;
      out[2 * f + 1] += x * v.right;
      v.position += v.rate;
    }
  }
  // Full scale is the limit; a NaN from a broken clip is silence.
  for (int k = 0; k < frames * 2; ++k) out[k] = std::isfinite(out[k]) ? std::clamp(out[k], -1.0f, 1.0f) : 0.0f;
}

void panGains(float pan, float& left, float& right) {
  pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
  // Maps -1..1 to 0..90 degrees; the centre is 45, about 0.707 on both sides, and the squares
  // always sum to 1.
  const float angle = (pan + 1) * 0.25f * 3.14159265358979323846f;
  left = std::cos(angle);
  right = std::sin(angle);
}

}  // namespace engine

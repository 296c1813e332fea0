#pragma once
// A small mixer of mono clips into stereo: voices with a rate (pitch and the clip's sample rate
// against the device's), a gain per channel, looping; the sum is limited to full scale so that
// loud mixes flatten instead of wrapping. No SDL here: the device calls `mix` from its thread
// while holding the device lock, and the game thread changes voices under the same lock.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioClip;

class Mixer {
 public:
  static constexpr std::size_t kMaxVoices = 64;

  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    std::uint64_t source = 0;  // who plays it (0: nobody in particular)
    bool own = false;          // the source's own clip, rather than a one-shot
    bool loop = false;
    double position = 0;  // in the clip's samples
    double rate = 1;      // clip samples per output frame
    float gain = 1;  // as started: volume times the one-shot's scale (above 1 too)
    float left = 1, right = 1;  // the gain per channel after pan and distance
    bool done = false;
  };

  explicit Mixer(int outputRate) : outputRate_(outputRate) { voices_.reserve(kMaxVoices); }

  // Starts a voice at the clip's beginning; a source's own clip replaces the one it played. When
  // every voice is taken, the oldest one-shot gives way.
  Voice* start(std::shared_ptr<const AudioClip> clip, std::uint64_t source, bool own, bool loop, float pitch);
  void stopSource(std::uint64_t source);
  // Clip samples per output frame for a pitch.
  double rateFor(const AudioClip& clip, float pitch) const;
  // Drops voices that have finished (call on the game thread: it releases clips).
  void collect();

  // Writes `frames` interleaved stereo frames.
  void mix(float* out, int frames);

  std::vector<Voice>& voices() { return voices_; }
  int outputRate() const { return outputRate_; }

 private:
  int outputRate_;
  std::vector<Voice> voices_;
};

// Stereo gains for a pan from -1 (left) to 1 (right), at equal power.
void panGains(float pan, float& left, float& right);

}  // namespace engine

#pragma once
// A sound made in code: mono samples at a sample rate.

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // A rate below 1 reads as 44100.
  AudioClip(std::string name, std::vector<float> samples, int sampleRate = 44100);

  // A sine tone and a stretch of silence, for clips the game synthesises.
  static std::shared_ptr<AudioClip> tone(std::string name, float hz, float seconds, float amplitude = 0.5f);
  static std::shared_ptr<AudioClip> silence(std::string name, float seconds);

  const std::string& name() const { return name_; }
  const std::vector<float>& samples() const { return samples_; }
  int sampleRate() const { return sampleRate_; }
  float length() const { return static_cast<float>(samples_.size()) / static_cast<float>(sampleRate_); }

 private:
  std::string name_;
  std::vector<float> samples_;
  int sampleRate_;
};

}  // namespace engine

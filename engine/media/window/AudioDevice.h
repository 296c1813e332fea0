#pragma once
// The audio service's device backend: an SDL2 audio device fed by our mixer. Each frame it
// follows the sources it plays and the listener on the main camera: pan from the side a source
// is on, and a gain that falls off with distance.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/audio/AudioSystem.h"
#include "engine/media/window/Mixer.h"

namespace engine {

class DeviceAudioBackend : public AudioBackend {
 public:
  static constexpr int kRate = 44100;
  // Full loudness up to this distance from the listener, then falling as its inverse, and
  // silent beyond the last.
  static constexpr float kNearDistance = 2;
  static constexpr float kFarDistance = 80;

  // Opens the default device (SDL_AUDIODRIVER picks the driver); null with the reason.
  static std::unique_ptr<DeviceAudioBackend> open(std::string& error);
  ~DeviceAudioBackend() override;

  void play(const AudioPlay& play) override;
  void stop(const std::string& object, double time) override;
  void stopSource(const AudioSource& source, double time) override;
  void update(World& world) override;

  // Voices sounding now.
  int voices() const;

  // Gain of a voice at `offset` from the listener whose right is `right`.
  static void spatialGains(Vec3 offset, Vec3 right, float gain, float& left, float& rightGain);

 private:
  DeviceAudioBackend() = default;
  static void callback(void* self, std::uint8_t* stream, int len);
  std::uint64_t idFor(const AudioSource& source);

  std::uint32_t device_ = 0;
  std::unique_ptr<Mixer> mixer_;
  struct Tracked {
    std::uint64_t id;
    Ref<AudioSource> source;
  };
  std::unordered_map<const AudioSource*, Tracked> sources_;
  std::uint64_t nextId_ = 1;
};

}  // namespace engine

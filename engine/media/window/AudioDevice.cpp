/*
 * Plays clips through an SDL audio device whose thread pulls samples from the mixer by way of
 * callback, while the game thread starts, stops and adjusts voices. Both touch the mixer, so once
 * the device is open the game-side methods hold a DeviceLock while they use it. Voices know their
 * sources by number: idFor hands the numbers out, play tags a voice with one, and update uses it
 * to find the source again and recompute the gains.
 */
#include "engine/media/window/AudioDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/media/render/Camera.h"

namespace engine {

namespace {
// The device thread mixes under SDL's lock; the game thread takes it to change voices.
class DeviceLock {
 public:
  explicit DeviceLock(SDL_AudioDeviceID d) : d_(d) { SDL_LockAudioDevice(d_); }
  ~DeviceLock() { SDL_UnlockAudioDevice(d_); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID d_;
};

// A negative, NaN or infinite product becomes 0, so a bad volume gives silence.
float voiceGain(float volume, float scale) {
  const float g = volume * scale;
  return std::isfinite(g) && g > 0 ? g : 0.0f;
}
}  // namespace

std::unique_ptr<DeviceAudioBackend> DeviceAudioBackend::open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<DeviceAudioBackend> b(new DeviceAudioBackend());
  // The mixer has to exist before the device opens, since the callback uses it.
  b->mixer_ = std::make_unique<Mixer>(kRate);
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &DeviceAudioBackend::callback;
  // The object keeps this heap address when the unique_ptr is returned, so the pointer holds until
  // the destructor closes the device.
  want.userdata = b.get();
  SDL_AudioSpec have{};
  // SDL converts to whatever the device takes, so the mixer always writes this format.
  b->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (b->device_ == 0) {
    error = SDL_GetError();
    // device_ is still 0 here, so the destructor skips its own shutdown and the subsystem is quit
    // just once.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(b->device_, 0);
  return b;
}

DeviceAudioBackend::~DeviceAudioBackend() {
  if (device_) {
    // Closing ends the callbacks before the members, the mixer among them, are destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void DeviceAudioBackend::callback(void* self, std::uint8_t* stream, int len) {
  auto* b = static_cast<DeviceAudioBackend*>(self);
  // `len` is in bytes and a stereo float frame takes 8, so 4096 bytes are 512 frames.
  b->mixer_->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

std::uint64_t DeviceAudioBackend::idFor(const AudioSource& source) {
  // An address can be reused, so the stored reference must still lead to this very source. A fresh
  // number keeps the voices of the former source from being taken for the new one's.
  auto it = sources_.find(&source);
  if (it != sources_.end() && it->second.source.get() == &source) return it->second.id;
  // A new source, or a new one where a destroyed one lived.
  const std::uint64_t id = nextId_++;
  sources_[&source] = {id, Ref<AudioSource>(const_cast<AudioSource*>(&source))};
  return id;
}

void DeviceAudioBackend::spatialGains(Vec3 offset, Vec3 right, float gain, float& left, float& rightGain) {
  const float d = length(offset);
  float attenuation = 1;
  // At distance 8 the factor is 2 / 8 = 0.25, at 80 it is 0.025, and beyond that it drops to 0.
  if (!std::isfinite(d) || d > kFarDistance) attenuation = 0;
  else if (d > kNearDistance) attenuation = kNearDistance / d;
  // The cosine between the sound's direction and the listener's right: 1 is fully right, -1 fully
  // left. At almost no distance there is no direction to speak of, so the sound is centred.
  const float pan = d > 1e-4f ? dot(offset / d, normalized(right)) : 0.0f;
  panGains(pan, left, rightGain);
  left *= gain * attenuation;
  rightGain *= gain * attenuation;
}

void DeviceAudioBackend::play(const AudioPlay& p) {
  if (!p.samples) return;
  // Numbers from idFor start at 1, so 0 marks a voice that matches no tracked source.
  const std::uint64_t id = p.source ? idFor(*p.source) : 0;
  // Placed from its first sample on; the frame's update follows it afterwards.
  const float gain = voiceGain(p.volume, p.volumeScale);
  float left = 0, right = 0;
  const Camera* listener = p.source ? Camera::main(p.source->world()) : nullptr;
  if (listener) {
    spatialGains(p.source->transform().position() - listener->transform().position(), listener->transform().right(),
                 gain, left, right);
  } else {
    panGains(0, left, right);
    left *= gain;
    right *= gain;
  }
  DeviceLock lock(device_);
  Mixer::Voice* v = mixer_->start(p.samples, id, !p.oneShot, p.loop, p.pitch);
  if (!v) return;
  v->gain = gain;
  v->left = left;
  v->right = right;
}

void DeviceAudioBackend::stop(const std::string& object, double) {
  DeviceLock lock(device_);
  // Goes by name, so tracked sources on different objects that share the name all stop.
  for (auto& [ptr, t] : sources_)
    if (t.source && t.source->gameObject().name() == object) mixer_->stopSource(t.id);
}

void DeviceAudioBackend::stopSource(const AudioSource& source, double) {
  const std::uint64_t id = idFor(source);
  DeviceLock lock(device_);
  mixer_->stopSource(id);
}

int DeviceAudioBackend::voices() const {
  DeviceLock lock(device_);
  return static_cast<int>(std::count_if(mixer_->voices().begin(), mixer_->voices().end(),
                                         [](const Mixer::Voice& v) { return !v.done; }));
}

void DeviceAudioBackend::update(World& world) {
  const Camera* listener = Camera::main(world);
  const Vec3 ear = listener ? listener->transform().position() : Vec3{};
  const Vec3 right = listener ? listener->transform().right() : Vec3::right();
  DeviceLock lock(device_);
  mixer_->collect();
  for (Mixer::Voice& v : mixer_->voices()) {
    const AudioSource* src = nullptr;
    for (auto& [ptr, t] : sources_)
      if (t.id == v.source) src = t.source.get();
    if (!src) {
      // The source is gone: its own clip ends with it; one-shots play out where they were.
      if (v.own) v.done = true;
      continue;
    }
    // The own clip follows the source's volume and pitch as they change.
    if (v.own) {
      // One-shots skip this block and keep the gain that play gave them, volume scale included;
      // only their panning and distance are renewed below.
      v.gain = voiceGain(src->volume(), 1);
      v.rate = mixer_->rateFor(*v.clip, src->pitch());
      v.loop = src->loop;
    }
    if (!listener) {
      panGains(0, v.left, v.right);
      v.left *= v.gain;
      v.right *= v.gain;
      continue;
    }
    spatialGains(src->transform().position() - ear, right, v.gain, v.left, v.right);
  }
  // Called again because the loop may have just marked voices done.
  mixer_->collect();
  std::erase_if(sources_, [](const auto& e) { return !e.second.source; });
}

}  // namespace engine

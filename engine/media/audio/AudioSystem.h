#pragma once
// The audio service of a world: sources hand what they play to its backend. The headless
// backend keeps a log of it; a device backend mixes it.

#include <memory>
#include <string>
#include <cstddef>
#include <vector>

#include "engine/core/System.h"

namespace engine {

class AudioClip;
class AudioSource;
class World;

struct AudioPlay {
  std::string object;  // the source's object
  std::string clip;
  float volume = 1;       // the source's volume
  float volumeScale = 1;  // as the one-shot asked, unclamped; 1 for the own clip
  float pitch = 1;
  bool oneShot = false;
  bool loop = false;
  double time = 0;  // unscaled world time
  // What a mixer needs beyond the log: the samples, and the source (valid during the call only).
  std::shared_ptr<const AudioClip> samples;
  const AudioSource* source = nullptr;

  float gain() const { return volume * volumeScale; }
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(const AudioPlay& play) = 0;
  virtual void stop(const std::string& object, double time) = 0;
  // The same for a device that tells sources apart; by default by the source's object name.
  virtual void stopSource(const AudioSource& source, double time);
  // Once a frame, after the scene has moved: a device follows its sources and the listener.
  virtual void update(World&) {}
};

class HeadlessAudioBackend : public AudioBackend {
 public:
  // The mixer's limit: whatever the gains asked, output never exceeds full scale.
  static constexpr float kMaxGain = 1.0f;
  // A headless client may run for hours: the logs keep the most recent entries, at least half
  // of this many, never more.
  static constexpr std::size_t kLogLimit = 4096;

  void play(const AudioPlay& play) override { keep(log_, play); }
  void stop(const std::string& object, double) override { keep(stops_, object); }

  const std::vector<AudioPlay>& log() const { return log_; }
  const std::vector<std::string>& stops() const { return stops_; }
  void clear() {
    log_.clear();
    stops_.clear();
  }
  // The gain the mixer applies to a logged play.
  static float mixedGain(const AudioPlay& p);

 private:
  template <class T>
  static void keep(std::vector<T>& list, const T& entry) {
    if (list.size() >= kLogLimit) list.erase(list.begin(), list.begin() + kLogLimit / 2);
    list.push_back(entry);
  }
  std::vector<AudioPlay> log_;
  std::vector<std::string> stops_;
};

class AudioSystem : public WorldSystem {
 public:
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend = nullptr);
  AudioBackend& backend() { return *backend_; }
  // Replaces the backend (a sound device); null restores a headless one.
  void setBackend(std::unique_ptr<AudioBackend> backend);
  void render(World& world) override { backend_->update(world); }
  // The headless backend, or null when another one is in use.
  HeadlessAudioBackend* headless() { return dynamic_cast<HeadlessAudioBackend*>(backend_.get()); }
  SystemOrder order() const override { return SystemOrder::Audio; }

 private:
  std::unique_ptr<AudioBackend> backend_;
};

}  // namespace engine

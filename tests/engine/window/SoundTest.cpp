// The sound device as a person hears it, through SDL's disk driver: what the mixer wrote to
// the device, read back from the driver's file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/media/audio/AudioClip.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/audio/AudioSystem.h"
#include "engine/media/render/Camera.h"
#include "engine/media/window/AudioDevice.h"
#include "game/match/GameManager.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "tests/engine/window/Display.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

struct Channels {
  std::vector<float> left, right;
  float peak() const {
    float p = 0;
    for (const auto* c : {&left, &right})
      for (float s : *c) p = std::max(p, std::fabs(s));
    return p;
  }
  static double energy(const std::vector<float>& c) {
    double e = 0;
    for (float s : c) e += static_cast<double>(s) * s;
    return e;
  }
  // The largest step between neighbouring samples: a mix that wraps jumps by almost 2.
  float largestStep() const {
    float step = 0;
    for (const auto* c : {&left, &right})
      for (std::size_t i = 1; i < c->size(); ++i) step = std::max(step, std::fabs((*c)[i] - (*c)[i - 1]));
    return step;
  }
};

// A world whose sound goes to the device; the listener is a main camera at the origin facing +Z.
class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    fs::remove(soundFile(), ec);
    game::attachServices(world);
    std::string error;
    auto device = DeviceAudioBackend::open(error);
    ASSERT_TRUE(device) << error;
    world.system<AudioSystem>()->setBackend(std::move(device));
    GameObject& ear = world.createObject("Listener");
    ear.setTag(Camera::kMainCameraTag);
    ear.addComponent<Camera>();
  }

  AudioSource& source(Vec3 at) {
    GameObject& o = world.createObject("Source");
    o.transform().setPosition(at);
    return o.addComponent<AudioSource>();
  }

  // Lets the device play for a while (frames go on meanwhile), closes it and reads its file.
  Channels record(double seconds = 0.4) {
    const auto bytes = static_cast<std::uintmax_t>(seconds * DeviceAudioBackend::kRate) * 2 * sizeof(float);
    for (int i = 0; i < 3000; ++i) {
      std::error_code ec;
      if (fs::exists(soundFile(), ec) && fs::file_size(soundFile(), ec) >= bytes) break;
      world.step(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    world.system<AudioSystem>()->setBackend(nullptr);  // closes the device, which closes the file
    Channels c;
    std::ifstream in(soundFile(), std::ios::binary);
    float frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
      c.left.push_back(frame[0]);
      c.right.push_back(frame[1]);
    }
    EXPECT_GE(c.left.size(), static_cast<std::size_t>(seconds * DeviceAudioBackend::kRate));
    in.close();
    std::error_code ec;
    fs::remove(soundFile(), ec);
    return c;
  }

  World world{{.catalog = &game::gameCatalog(), .settings = nullptr, .seed = 7, .name = "sound"}};
  WorldScope scope{world};
};

TEST_F(Sound, AStepAndAShotAreHeardUnclipped) {
  world.loadSceneNow(game::kArenaScene);
  game::GameManager* manager = game::GameManager::Instance();
  ASSERT_NE(manager, nullptr);
  ASSERT_FALSE(manager->FootstepSets.empty());
  // A shot: a burst of noise that dies away fast, played at a volume scale above 1.
  std::vector<float> bang(DeviceAudioBackend::kRate / 5);
  Random random(3);
  for (std::size_t i = 0; i < bang.size(); ++i)
    bang[i] = 0.5f * random.range(-1.0f, 1.0f) * std::exp(-static_cast<float>(i) / 2000.0f);
  auto shot = std::make_shared<AudioClip>("Shot", std::move(bang));

  AudioSource& feet = source({0, -1.6f, 0});
  feet.playOneShot(manager->FootstepSets[0].Clips[0], 1);
  AudioSource& gun = source({0.3f, -0.2f, 0.5f});
  gun.playOneShot(shot, 1.5f);
  const Channels c = record();
  EXPECT_GT(c.peak(), 0.1f) << "heard";
  EXPECT_LT(c.peak(), 0.99f) << "not clipped";
}

TEST_F(Sound, ASourceOnTheLeftIsLouderOnTheLeft) {
  AudioSource& s = source({-4, 0, 1});
  s.setClip(AudioClip::tone("Hum", 300, 1, 0.5f));
  s.loop = true;
  s.play();
  const Channels c = record();
  const double left = Channels::energy(c.left), right = Channels::energy(c.right);
  EXPECT_GT(left, 0.1);
  EXPECT_GT(left, 4 * right);
}

TEST_F(Sound, ALoudMixIsLimitedAndNeverWraps) {
  for (int i = 0; i < 6; ++i) source({0, 0, 1}).playOneShot(AudioClip::tone("Loud", 200, 0.3f, 0.9f), 3);
  const Channels c = record();
  EXPECT_GT(c.peak(), 0.9f);
  EXPECT_LE(c.peak(), 1.0f);
  // Six 200 Hz tones move by at most a third of full scale per sample; a wrap would jump by 2.
  EXPECT_LT(c.largestStep(), 0.5f);
}

}  // namespace
}  // namespace engine::test

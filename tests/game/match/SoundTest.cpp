// The footstep and shot sound components on their own: surface numbers, shot clip selection
// and pitch, which remote calls reach which method, and the fixed-volume player.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Methods.h"
#include "engine/core/World.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/audio/AudioSystem.h"
#include "game/match/Footstep.h"
#include "game/match/Pleu.h"
#include "game/match/SoundSync.h"
#include "game/match/StepSounds.h"

namespace game::test {
namespace {

using namespace engine;

TEST(SurfaceNumberTest, ComesFromOneCharacterTags) {
  struct Case {
    const char* tag;
    int number;
  };
  for (Case c : {Case{"0", 0}, Case{"3", 3}, Case{"9", 9}, Case{"12", 4}, Case{"", 4}, Case{"Untagged", 4},
                 Case{"A", 17}, Case{"a", 49}, Case{"!", -15},
                 // One character, however many bytes it takes.
                 Case{"\xC3\xA9", 0xE9 - 48}, Case{"\xE5\x90\x8D", 0x540D - 48}, Case{"\xF0\x9F\x98\x80", 0x1F600 - 48},
                 Case{"e\xCC\x81", 4}, Case{"\xC3\xA9\xC3\xA9", 4}})
    EXPECT_EQ(StepSounds::SurfaceNumber(c.tag), c.number) << c.tag;
}

class SoundScene : public ::testing::Test {
 protected:
  SoundScene() : world(WorldOptions{nullptr, nullptr, 77, "sound"}), scope_(world) {
    audio = world.addSystem<AudioSystem>().headless();
  }
  std::vector<std::string> played() const {
    std::vector<std::string> out;
    for (const AudioPlay& p : audio->log()) out.push_back(p.clip);
    return out;
  }

  World world;
  HeadlessAudioBackend* audio = nullptr;

 private:
  WorldScope scope_;
};

TEST_F(SoundScene, ShotClipSelectionAndPitch) {
  GameObject& gun = world.createObject("Gun");
  auto& sync = gun.addComponent<SoundSync>();
  sync.Source = gun.addComponent<AudioSource>();
  sync.ShotClips = {AudioClip::tone("pistol", 400, 0.1f), AudioClip::tone("rifle", 300, 0.1f)};

  // Before any selection the pitch is set and nothing plays.
  sync.a();
  EXPECT_TRUE(audio->log().empty());
  EXPECT_GE(sync.Source->pitch(), 0.9f);
  EXPECT_LE(sync.Source->pitch(), 1.1f);

  struct Step {
    int select;
    const char* clip;  // the selected clip after it
  };
  for (Step s : {Step{1, "rifle"}, Step{0, "pistol"}, Step{0, "pistol"}, Step{2, "pistol"}, Step{-1, "pistol"},
                 Step{1, "rifle"}, Step{1000000, "rifle"}}) {
    sync.b(s.select);
    ASSERT_TRUE(sync.shotClip()) << s.select;
    EXPECT_EQ(sync.shotClip()->name(), s.clip) << s.select;
  }

  audio->clear();
  float lowest = 2, highest = 0;
  for (int i = 0; i < 300; ++i) {
    sync.a();
    const AudioPlay& p = audio->log().back();
    EXPECT_EQ(p.clip, "rifle");
    EXPECT_TRUE(p.oneShot);
    EXPECT_FLOAT_EQ(p.volumeScale, 1);
    EXPECT_FLOAT_EQ(p.pitch, sync.Source->pitch());  // the pitch stays on the source
    lowest = std::fmin(lowest, p.pitch);
    highest = std::fmax(highest, p.pitch);
  }
  EXPECT_EQ(audio->log().size(), 300u);
  EXPECT_GE(lowest, 0.9f);
  EXPECT_LE(highest, 1.1f);
  EXPECT_LT(lowest, 0.91f);
  EXPECT_GT(highest, 1.09f);
}

TEST_F(SoundScene, RemoteCallsReachOnlyTheRemoteCallableMethods) {
  GameObject& body = world.createObject("Steps");
  auto& steps = body.addComponent<StepSounds>();
  auto& footstep = body.addComponent<Footstep>();
  auto& sync = body.addComponent<SoundSync>();
  footstep.Source = sync.Source = steps.Source = body.addComponent<AudioSource>();
  sync.ShotClips = {AudioClip::tone("shot", 400, 0.1f)};
  const std::vector<Value> surface{std::int32_t{2}};
  const std::vector<Value> none;
  const std::vector<Value> clip{std::int32_t{0}};

  // "a"(int) reaches only the footstep; "a"() only the shot sound (never Footstep.a() or
  // StepSounds.a); "b"(int) only the shot sound.
  EXPECT_EQ(callByName(body, "a", surface, kRemote), 1);
  EXPECT_EQ(callByName(body, "b", clip, kRemote), 1);
  EXPECT_EQ(callByName(body, "a", none, kRemote), 1);
  EXPECT_EQ(played(), (std::vector<std::string>{"shot"}));
  // Outside values of the wrong type run nothing.
  EXPECT_EQ(callByName(body, "b", std::vector<Value>{std::string("0")}, kRemote), 0);
  EXPECT_EQ(callByName(body, "a", std::vector<Value>{2.5f}, kRemote), 0);

  // By name (from an animation) "a"() reaches the footstep, also while it is disabled, and the
  // step sounds; a disabled footstep plays nothing, and one without a clip set plays nothing
  // either (the step sounds have no ray origin here, so they stay silent too).
  footstep.setEnabled(false);
  audio->clear();
  EXPECT_EQ(callByName(body, "a", none, kByName), 2);
  footstep.setEnabled(true);
  EXPECT_EQ(callByName(body, "a", none, kByName), 2);
  EXPECT_TRUE(audio->log().empty());
  EXPECT_TRUE(footstep.stepClips().empty());
}

TEST_F(SoundScene, StepSoundsSwitchesItsOwnFootstepOffWhenItStarts) {
  GameObject& body = world.createObject("Body");
  auto& own = body.addComponent<Footstep>();
  auto& steps = body.addComponent<StepSounds>();
  steps.OwnFootstep = own;
  EXPECT_TRUE(own.enabled());
  world.step(0.02f);
  EXPECT_FALSE(own.enabled());
  EXPECT_EQ(steps.surface(), 7);
  EXPECT_TRUE(steps.stepClips().empty());
}

TEST_F(SoundScene, FixedVolumePlayer) {
  GameObject& o = world.createObject("Speaker");
  auto& pleu = o.addComponent<Pleu>();
  pleu.Source = o.addComponent<AudioSource>();
  pleu.go(AudioClip::tone("click", 800, 0.05f));
  pleu.go(nullptr);
  ASSERT_EQ(audio->log().size(), 1u);
  EXPECT_EQ(audio->log()[0].clip, "click");
  EXPECT_FLOAT_EQ(audio->log()[0].volumeScale, 0.6f);
}

}  // namespace
}  // namespace game::test

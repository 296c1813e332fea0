// Clips, sources, one-shots and the headless backend's log.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/audio/AudioSystem.h"

namespace engine {
namespace {

// Gives each test a new world with one source and the headless backend that records what it plays.
// Members initialise in the order declared, and that order matters: the scope needs the world, and
// the audio system is added before the source is created.
class AudioTest : public testing::Test {
 protected:
  World world;
  WorldScope scope{world};
  // headless() is dereferenced at once, so the system must be running on the headless backend.
  HeadlessAudioBackend& log = *world.addSystem<AudioSystem>().headless();
  // Plays and stops are logged under this object's name.
  AudioSource& source = world.createObject("Main Camera").addComponent<AudioSource>();
  std::shared_ptr<AudioClip> second = AudioClip::silence("second", 1.0f);
  std::shared_ptr<AudioClip> blip = AudioClip::tone("blip", 880, 0.1f);

  // Steps in 0.05 s frames until that much wall-clock (unscaled) time has passed.
  void wait(float seconds) { stepFrames(world, static_cast<int>(std::lround(seconds / 0.05f)), {.dt = 0.05f}); }
};

TEST_F(AudioTest, OneShotsRecordTheVolumeScaleAsAsked) {
  struct Case {
    float scale;
    float volume;
    float mixed;  // what the mixer lets through
  };
  // The mixer caps volume times scale at 1: 2.8 * 0.25 = 0.7 passes unchanged, while 2.8 * 1 is
  // cut to 1.
  const Case cases[] = {
      {17832, 1, 1}, {2.8f, 1, 1}, {2.8f, 0.25f, 0.7f}, {1.2f, 0.5f, 0.6f}, {1, 0.5f, 0.5f}, {0.6f, 1, 0.6f}, {0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    // Emptied for each case so that entry 0 is this case's play.
    log.clear();
    source.setVolume(c.volume);
    source.playOneShot(blip, c.scale);
    ASSERT_EQ(log.log().size(), 1u);
    const AudioPlay& p = log.log()[0];
    // The log keeps the scale as requested, and gain() is the uncapped product; the cap shows up
    // in mixedGain alone.
    EXPECT_EQ(p.volumeScale, c.scale);
    EXPECT_EQ(p.volume, c.volume);
    EXPECT_TRUE(p.oneShot);
    EXPECT_EQ(p.clip, "blip");
    EXPECT_EQ(p.object, "Main Camera");
    EXPECT_FLOAT_EQ(p.gain(), c.volume * c.scale);
    EXPECT_NEAR(HeadlessAudioBackend::mixedGain(p), c.mixed, 1e-6f);
  }
  // The source's own volume stays as set; a scale never changes it.
  EXPECT_EQ(source.volume(), 1.0f);
}

TEST_F(AudioTest, HeadlessLogKeepsTheLatestPlaysWithinItsLimit) {
  const std::size_t limit = HeadlessAudioBackend::kLogLimit;
  // Three times the limit forces old entries out. The scale doubles as a serial number, so the
  // order and the newest entry can be read back from the log.
  for (std::size_t i = 0; i < 3 * limit; ++i) {
    source.playOneShot(blip, static_cast<float>(i));
    source.stop();
  }
  EXPECT_LE(log.log().size(), limit);
  // The lower bound leaves room to discard old entries in batches, but not to empty the log.
  EXPECT_GE(log.log().size(), limit / 2);
  EXPECT_LE(log.stops().size(), limit);
  EXPECT_EQ(log.log().back().volumeScale, static_cast<float>(3 * limit - 1)) << "the newest play is kept";
  for (std::size_t i = 1; i < log.log().size(); ++i)
    ASSERT_EQ(log.log()[i].volumeScale, log.log()[i - 1].volumeScale + 1) << "in the order played";
}

TEST_F(AudioTest, IsPlayingFollowsClipLengthAndPitch) {
  struct Case {
    float pitch;
    float playingAfter;  // still sounding after this long
    float silentAfter;   // and no longer after this
  };
  // A one-second clip lasts 1 / |pitch| seconds: 0.5 at pitch 2, 2 at pitch 0.5, and 1 at pitch
  // -1, the same as forwards. The two check times sit on either side of that end.
  const Case cases[] = {{1, 0.9f, 1.05f}, {2, 0.4f, 0.55f}, {0.5f, 1.9f, 2.05f}, {-1, 0.9f, 1.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    source.setPitch(c.pitch);
    source.setClip(second);
    source.play();
    EXPECT_TRUE(source.isPlaying());
    wait(c.playingAfter);
    EXPECT_TRUE(source.isPlaying());
    // Waits just the remainder, since the clip has been running through the first wait: 1.05 - 0.9
    // is three frames.
    wait(c.silentAfter - c.playingAfter);
    EXPECT_FALSE(source.isPlaying());
  }
}

TEST_F(AudioTest, OneShotsCountAsPlayingAndKeepTheSourcesPitch) {
  EXPECT_FALSE(source.isPlaying());
  // Pitch 0.98 stretches the one-second clip to about 1.02 s, still within the 1.1 s waited in
  // total.
  source.setPitch(0.98f);
  source.playOneShot(blip, 1.2f);
  source.playOneShot(second);
  // No clip is assigned, so the one-shots alone make the source count as playing.
  EXPECT_TRUE(source.isPlaying());
  wait(0.5f);
  EXPECT_TRUE(source.isPlaying());  // the one-second clip still sounds
  wait(0.6f);
  EXPECT_FALSE(source.isPlaying());
  ASSERT_EQ(log.log().size(), 2u);
  EXPECT_EQ(log.log()[0].pitch, 0.98f);
  EXPECT_EQ(log.log()[1].pitch, 0.98f);
  EXPECT_EQ(log.log()[1].volumeScale, 1.0f);
}

TEST_F(AudioTest, PlayRestartsTheOwnClipAndStopSilencesEverything) {
  source.setClip(second);
  source.play();
  wait(0.8f);
  source.play();  // from the start again: a full second from now
  // Now 1.6 s after the first play but 0.8 s after the second, so it sounds only if play()
  // restarted the clip.
  wait(0.8f);
  EXPECT_TRUE(source.isPlaying());
  source.playOneShot(second);
  // One stop ends both the clip and the one-shot, yet logs a single entry.
  source.stop();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(log.stops(), (std::vector<std::string>{"Main Camera"}));
  source.stop();  // nothing left to stop: no second entry
  EXPECT_EQ(log.stops().size(), 1u);

  source.loop = true;
  source.play();
  // Three clip lengths, so only looping keeps it going.
  wait(3);
  EXPECT_TRUE(source.isPlaying());
  // Two plays, one one-shot and the looping play make four, which puts the loop at index 3.
  ASSERT_EQ(log.log().size(), 4u);
  EXPECT_TRUE(log.log()[3].loop);
  EXPECT_FALSE(log.log()[3].oneShot);
}

TEST_F(AudioTest, AudioPlaysOnWhileGameTimeIsFrozen) {
  // Clips run on unscaled time, so this one ends after a second even though game time stands
  // still.
  world.time().timeScale = 0;
  source.playOneShot(second);
  wait(1.2f);
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioTest, BadSettingsAndMissingClipsAreIgnored) {
  source.play();  // no clip
  source.playOneShot(nullptr, 2);
  EXPECT_TRUE(log.log().empty());
  EXPECT_FALSE(source.isPlaying());

  // Volume clamps to 0 to 1, and NaN leaves it reading 0.
  source.setVolume(3);
  EXPECT_EQ(source.volume(), 1.0f);
  source.setVolume(-1);
  EXPECT_EQ(source.volume(), 0.0f);
  source.setVolume(NAN);
  EXPECT_EQ(source.volume(), 0.0f);
  source.setPitch(1.1f);
  // Non-finite pitches are refused and the last good value stays.
  source.setPitch(INFINITY);
  source.setPitch(NAN);
  EXPECT_EQ(source.pitch(), 1.1f);

  // A NaN scale mixes to silence, while an infinite one is capped at 1 like any other loud play.
  AudioPlay wild{"o", "c", 1, NAN, 1, true, false, 0};
  EXPECT_EQ(HeadlessAudioBackend::mixedGain(wild), 0.0f);
  wild.volumeScale = INFINITY;
  EXPECT_EQ(HeadlessAudioBackend::mixedGain(wild), 1.0f);
}

TEST(AudioClipTest, MadeInCode) {
  auto t = AudioClip::tone("t", 441, 0.5f, 0.5f);
  EXPECT_EQ(t->sampleRate(), 44100);
  EXPECT_FLOAT_EQ(t->length(), 0.5f);
  // 44100 / 441 is 100 samples per period, so sample 25 is the sine's peak and equals the
  // amplitude of 0.5.
  EXPECT_NEAR(t->samples()[25], 0.5f, 1e-4f);  // a quarter period of 441 Hz
  // A negative duration gives an empty clip.
  EXPECT_EQ(AudioClip::silence("s", -1)->length(), 0.0f);
  // A sample rate of 0 is replaced by 44100.
  EXPECT_EQ(AudioClip("bad", {0, 0}, 0).sampleRate(), 44100);
}

}  // namespace
}  // namespace engine

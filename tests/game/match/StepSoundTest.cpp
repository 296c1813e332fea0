// Steps on the real physics: the ground's tag picks the clip set from the match manager's
// table; a new surface number is taken (and announced), a repeated one only plays; grounds
// outside the table and empty clip sets change and play nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/audio/AudioSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/match/Footstep.h"
#include "game/match/GameManager.h"
#include "game/match/StepSounds.h"

namespace game::test {
namespace {

using namespace engine;

// Clip sets 0 to 9 of two clips each ("s3a", "s3b"), but set 6 is empty.
std::vector<GameManager::abc> clipSets() {
  std::vector<GameManager::abc> sets(10);
  for (int n = 0; n < 10; ++n) {
    if (n == 6) continue;
    for (const char* k : {"a", "b"})
      sets[static_cast<std::size_t>(n)].Clips.push_back(AudioClip::tone("s" + std::to_string(n) + k, 200, 0.1f));
  }
  return sets;
}

class StepScene : public ::testing::Test {
 protected:
  StepScene() : world(WorldOptions{nullptr, nullptr, 31, "steps"}), scope_(world) {
    audio = world.addSystem<AudioSystem>().headless();
    PhysicsWorld::of(world);
    manager = &world.createObject("GameManager").addComponent<GameManager>();
    manager->FootstepSets = clipSets();
    GameObject& body = world.createObject("Body");
    body.transform().setPosition({0, 1, 0});
    steps = &body.addComponent<StepSounds>();
    steps->Source = body.addComponent<AudioSource>();
    steps->GroundMask = 1u;
    steps->RayOrigin = body.transform();
    world.step(0.02f);
  }
  // A patch of ground under x, with its top at 0.
  void ground(float x, std::string tag, int layer = 0) {
    GameObject& g = world.createObject("ground " + tag);
    g.setTag(std::move(tag));
    g.setLayer(layer);
    g.transform().setPosition({x, -0.5f, 0});
    g.addComponent<BoxCollider>(Vec3{2, 1, 2});
  }
  // One step with the body above x; the clip it played, or "" when silent.
  std::string stepAt(float x, float height = 1) {
    steps->transform().setPosition({x, height, 0});
    audio->clear();
    steps->a();
    return audio->log().empty() ? "" : audio->log().back().clip;
  }

  World world;
  HeadlessAudioBackend* audio = nullptr;
  GameManager* manager = nullptr;
  StepSounds* steps = nullptr;

 private:
  WorldScope scope_;
};

TEST_F(StepScene, StepsTakeTheClipSetOfTheGroundsTag) {
  ground(0, "3");
  ground(10, "12");
  ground(20, "7");
  ground(30, "5");
  ground(40, "A");  // 17: no such set
  ground(80, "\xC3\xA9");  // one character of two bytes: 185, no such set either
  ground(50, "6");  // an empty set
  ground(60, "0", 5);  // on a layer the ray does not see
  struct Step {
    float x;
    int surface;         // after the step
    const char* clipSet; // the set the clip came from; "" for silence
  };
  // From the start value 7 and no clips.
  for (Step s : {Step{20, 7, ""},   // 7 equals the start: nothing taken, nothing to play
                 Step{0, 3, "s3"},  // new: set 3 taken
                 Step{0, 3, "s3"},  // the same again: plays from set 3
                 Step{10, 4, "s4"}, // a long tag is ground type 4
                 Step{30, 5, "s5"},
                 Step{40, 5, "s5"},  // outside the table: nothing changes, the old set plays
                 Step{80, 5, "s5"},
                 Step{70, 5, ""},    // nothing below: silent
                 Step{60, 5, ""},    // ground on another layer: silent
                 Step{50, 6, ""},    // an empty set is taken and plays nothing
                 Step{0, 3, "s3"}}) {
    const std::string clip = stepAt(s.x);
    EXPECT_EQ(steps->surface(), s.surface) << s.x;
    EXPECT_EQ(clip.substr(0, 2), s.clipSet) << s.x;
  }
  // Two units of ray, no more.
  EXPECT_EQ(stepAt(0, 2.5f), "");
  EXPECT_EQ(stepAt(0, 1.9f).substr(0, 2), "s3");
}

TEST_F(StepScene, ClipsOfASetAreChosenAtRandomAsOneShots) {
  ground(0, "2");
  int first = 0, second = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string clip = stepAt(0);
    first += clip == "s2a";
    second += clip == "s2b";
    const AudioPlay& p = audio->log().back();
    EXPECT_TRUE(p.oneShot);
    EXPECT_FLOAT_EQ(p.volumeScale, 1);
  }
  EXPECT_EQ(first + second, 100);
  EXPECT_GT(first, 20);
  EXPECT_GT(second, 20);
}

TEST_F(StepScene, FootstepTakesAnnouncedSetsWithinTheTableOnly) {
  GameObject& copy = world.createObject("Copy");
  auto& footstep = copy.addComponent<Footstep>();
  footstep.Source = copy.addComponent<AudioSource>();
  struct Call {
    int surface;
    const char* set;  // the set it holds afterwards ("" for none)
  };
  for (Call c : {Call{-1, ""}, Call{10, ""}, Call{3, "s3"}, Call{17, "s3"}, Call{-15, "s3"}, Call{2147483647, "s3"},
                 Call{8, "s8"}, Call{6, ""}}) {
    footstep.a(c.surface);
    const std::string held = footstep.stepClips().empty() ? "" : footstep.stepClips()[0]->name().substr(0, 2);
    EXPECT_EQ(held, c.set) << c.surface;
  }
  footstep.a(8);
  audio->clear();
  footstep.a();
  ASSERT_EQ(audio->log().size(), 1u);
  EXPECT_EQ(audio->log()[0].clip.substr(0, 2), "s8");
  // Without a match manager there is no table: nothing changes.
  world.destroy(manager->gameObject());
  world.step(0.02f);
  footstep.a(3);
  EXPECT_EQ(footstep.stepClips()[0]->name().substr(0, 2), "s8");
}

}  // namespace
}  // namespace game::test

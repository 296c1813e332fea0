// Blood decals and the blood spray on the real physics: a decal's start, growth, switch and
// expiry, the drips that find it, and the particles that leave decals where they land.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/media/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/match/BloodDecal.h"
#include "game/match/BloodEffect.h"
#include "game/match/Gsw.h"
#include "game/match/NetworkLimb.h"
#include "game/match/NetworkPlayer.h"
#include "game/scenes/BloodEffects.h"
#include "game/scenes/GameWorld.h"

namespace game::test {
namespace {

// Runs blood in one local world with no server or room. The fixture builds an inactive decal
// template; tests copy it, activate the copy and step the world at 60 frames a second, so growth
// and expiry follow game time and not the wall clock. Later tests let a limb's drips or a particle
// spray make the decals, then count the active ones. Settings written to the template reach only
// the decals copied from it afterwards.
constexpr float kFrame = 1.0f / 60;

class DecalTest : public ::testing::Test {
 protected:
  // The scope is declared after the world, so it is set up before this body runs and is torn down
  // before the world it refers to.
  DecalTest() : scope_(world) {
    attachServices(world);
    original = &buildBloodDecalTemplate(world, nullptr);
  }
  // A live decal, started.
  BloodDecal& decal(engine::Vec3 at = {}) {
    // The copy starts inactive like its template, so it must be activated, and one frame must pass
    // for its start to pick texture, size and roll. The returned reference dangles once the decal
    // expires; hold a Ref to outlive that.
    engine::GameObject& o = world.instantiate(*original, at, engine::Quat::identity());
    o.setActive(true);
    world.step(kFrame);
    return *o.getComponent<BloodDecal>();
  }
  void seconds(double s) {
    // Rounds up to whole frames, so a wait is never shorter than asked: 0.3 s is 18 frames.
    for (int i = 0; i < static_cast<int>(std::ceil(s / kFrame)); ++i) world.step(kFrame);
  }
  static bool inSet(const std::shared_ptr<engine::Texture>& t, const std::vector<std::shared_ptr<engine::Texture>>& set) {
    return std::find(set.begin(), set.end(), t) != set.end();
  }
  static const std::shared_ptr<engine::Texture>& texture(BloodDecal& d) { return d.DecalRenderer->material().mainTexture(); }
  int live() {
    int n = 0;
    // Skips the inactive template, which would otherwise add one to each count, and decals already
    // marked for destruction.
    for (auto* d : world.findAll<BloodDecal>()) n += d->gameObject().activeInHierarchy() && !d->gameObject().destroying();
    return n;
  }

  engine::World world;
  engine::GameObject* original = nullptr;

 private:
  engine::WorldScope scope_;
};

TEST_F(DecalTest, StartsWithARandomTextureSizeAndRollOfItsOwn) {
  // Turns the decal's forward axis straight up, as on a floor, so the last check in the loop can
  // tell roll from tilt.
  const engine::Quat facing = engine::fromToRotation(engine::Vec3::forward(), engine::Vec3::up());
  for (int i = 0; i < 30; ++i) {
    engine::GameObject& o = world.instantiate(*original, {}, facing);
    o.setActive(true);
    world.step(kFrame);
    BloodDecal& d = *o.getComponent<BloodDecal>();
    EXPECT_GE(d.StartScale, 0.8f);
    EXPECT_LE(d.StartScale, 1.0f);
    EXPECT_EQ(o.transform().localScale(), (engine::Vec3{d.StartScale, d.StartScale, 1}));
    EXPECT_TRUE(inSet(texture(d), d.Textures));
    EXPECT_TRUE(d.DecalRenderer->ownsMaterial()) << "a material of its own";
    const engine::Vec3 euler = o.transform().eulerAngles();
    EXPECT_NEAR(euler.z, std::round(euler.z), 1e-2f) << "a whole number of degrees of roll";
    EXPECT_LT(engine::angle(o.transform().forward(), engine::Vec3::up()), 0.1f) << "still facing its surface";
  }
  // The copies' materials must not reach back to the template, which still shares its own.
  EXPECT_EQ(original->getComponent<BloodDecal>()->DecalRenderer->ownsMaterial(), false);
}

TEST_F(DecalTest, GrowsWithEachDripAndSwitchesAtTheFifth) {
  BloodDecal& d = decal();
  // Start size is random between 0.8 and 1, so it is pinned here: growth depends on the current
  // size, and the switch goes back to StartScale.
  d.StartScale = 1;
  d.transform().setLocalScale({1, 1, 1});
  // Each drip adds 0.2 divided by the current width, so growth slows: 1 + 0.2/1 = 1.2, then 1.2 +
  // 0.2/1.2 = 1.3667, then 1.3667 + 0.2/1.3667 = 1.5130.
  const float expected[] = {1.2f, 1.3666667f, 1.5130081f, 1.6451951f};
  for (float x : expected) {
    d.Grow();
    EXPECT_NEAR(d.transform().localScale().x, x, 1e-5f);
    EXPECT_NEAR(d.transform().localScale().y, x, 1e-5f);
    EXPECT_EQ(d.transform().localScale().z, 1);
    EXPECT_FALSE(d.Switched);
  }
  d.Grow();
  EXPECT_TRUE(d.Switched);
  // The switch drops the width from 1.645 back to the start size and deepens z to 1.1; later drips
  // widen from there and leave z alone.
  EXPECT_EQ(d.transform().localScale(), (engine::Vec3{1, 1, 1.1f}));
  EXPECT_TRUE(inSet(texture(d), d.SecondTextures));
  d.Grow();
  EXPECT_NEAR(d.transform().localScale().x, 1.2f, 1e-5f);
  EXPECT_FLOAT_EQ(d.transform().localScale().z, 1.1f);

  BloodDecal& small = decal();
  small.StartScale = 0.8f;
  small.transform().setLocalScale({0.8f, 0.8f, 1});
  // A smaller decal takes a bigger step: 0.8 + 0.2/0.8 = 1.05.
  small.Grow();
  EXPECT_NEAR(small.transform().localScale().x, 1.05f, 1e-5f);
}

TEST_F(DecalTest, SecondTexturesFromTheStart) {
  original->getComponent<BloodDecal>()->UseSecondTextures = true;
  for (int i = 0; i < 20; ++i) {
    BloodDecal& d = decal();
    EXPECT_GE(d.StartScale, d.SecondMinScale);
    EXPECT_LE(d.StartScale, d.SecondMaxScale);
    EXPECT_TRUE(inSet(texture(d), d.SecondTextures));
    // Beginning with the second set doesn't skip the switch: the fifth drip still returns the
    // width to StartScale and sets the depth.
    for (int k = 0; k < 5; ++k) d.Grow();
    EXPECT_TRUE(d.Switched);
    EXPECT_EQ(d.transform().localScale(), (engine::Vec3{d.StartScale, d.StartScale, 1.1f}));
    EXPECT_TRUE(inSet(texture(d), d.SecondTextures));
  }
}

TEST_F(DecalTest, AnUnswitchedDecalLosesItsColliderAtTenSecondsAndGoesAtSeventy) {
  BloodDecal& fading = decal({0, 0, 0});
  // Four drips are one short of the switch, so growth alone must not save this decal from
  // expiring.
  for (int k = 0; k < 4; ++k) fading.Grow();
  BloodDecal& staying = decal({5, 0, 0});
  // Reads as empty once the object is destroyed, when the plain reference above may no longer be
  // used.
  engine::Ref<engine::GameObject> fadingObject(fading.gameObject());
  // Ends just before the ten-second mark, so the other decal switches in time to keep its
  // collider.
  seconds(9.9 - kFrame);
  for (int k = 0; k < 5; ++k) staying.Grow();
  ASSERT_TRUE(staying.Switched);
  seconds(0.3);
  EXPECT_FALSE(fading.DecalCollider) << "drips pass through it from now on";
  EXPECT_TRUE(staying.DecalCollider);
  // About 69.7 s in, just short of the end; the next wait passes 70 s.
  seconds(59.5);
  EXPECT_TRUE(fadingObject);
  seconds(0.6);
  EXPECT_FALSE(fadingObject);
  seconds(30);
  EXPECT_EQ(live(), 1) << "a switched decal stays for good";
  const float before = staying.transform().localScale().x;
  staying.Grow();
  EXPECT_GT(staying.transform().localScale().x, before) << "and keeps growing";
}

// What the scene may get wrong does no harm: an empty texture set, a decal of no size.
TEST_F(DecalTest, EmptyTextureSetsAndZeroScaleAreHarmless) {
  BloodDecal& model = *original->getComponent<BloodDecal>();
  model.SecondTextures.clear();
  BloodDecal& d = decal();
  // A copy of the pointer, so it still names the first texture after the drips have had their
  // chance to replace it.
  const auto first = texture(d);
  ASSERT_TRUE(first);
  for (int k = 0; k < 5; ++k) d.Grow();
  EXPECT_TRUE(d.Switched);
  EXPECT_EQ(texture(d), first) << "the current texture stays";

  model.Textures.clear();
  BloodDecal& bare = decal();
  EXPECT_EQ(texture(bare), nullptr);
  // With no width, the step of 0.2 divided by the width has no finite value, so Grow must leave
  // the scale as it is.
  bare.transform().setLocalScale({0, 0, 1});
  bare.Grow();
  EXPECT_EQ(bare.transform().localScale(), (engine::Vec3{0, 0, 1}));
}

// A drip on a decal grows it; a drip on a surface tagged as blood without a decal leaves one.
TEST_F(DecalTest, DripsGrowTheirDecalAndMarkAnyOtherSurface) {
  engine::GameObject& floor = world.createObject("Floor");
  // The box is 1 high and centred at -0.5, which puts its top at y = 0, where the decals are
  // expected.
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<engine::BoxCollider>(engine::Vec3{20, 1, 20});
  floor.setTag("Blood");
  engine::GameObject& bodyObject = world.createObject("Body");
  auto& body = bodyObject.addComponent<NetworkPlayer>();
  body.BloodDecalTemplate = *original;
  engine::GameObject& limbObject = world.createObject("Limb", &bodyObject.transform());
  limbObject.transform().setPosition({0, 1, 0});
  auto& limb = limbObject.addComponent<NetworkLimb>();
  limb.Player = body;
  world.step(kFrame);
  // No room exists, so the limb counts as a remote copy and takes the remote drip path used below.
  ASSERT_FALSE(limb.isOwnersCopy());

  limb.B(10);  // another client's copy: one drip about 4.1 s later
  seconds(4.3);
  ASSERT_EQ(live(), 1) << "the floor without a decal took a new one";
  BloodDecal& d = *world.findAll<BloodDecal>().front();
  EXPECT_NEAR(d.transform().position().y, 0, 1e-3f);
  EXPECT_LT(engine::angle(d.transform().forward(), engine::Vec3::up()), 0.5f);
  for (int k = 0; k < 3; ++k) {
    // Brings the next drip forward so that it lands within the 0.3 s wait. All three fall while
    // the decal is about a second old, well before it would lose its collider at ten.
    limb.ShortenRemoteDrip(1000);
    seconds(0.3);
  }
  EXPECT_EQ(live(), 1) << "later drips find the decal";
  // Four drips fell in all; the first made the decal and isn't counted as a hit on it.
  EXPECT_EQ(d.HitCount, 3);
}

TEST_F(DecalTest, EveryParticleThatLandsLeavesADecal) {
  engine::GameObject& floor = world.createObject("Floor");
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<engine::BoxCollider>(engine::Vec3{20, 1, 20});
  engine::GameObject& spray = world.createObject("Spray");
  spray.transform().setPosition({0, 1, 0});
  // The second argument is forward because the usual up axis is parallel to the view direction and
  // could not fix the roll.
  spray.transform().setRotation(engine::lookRotation(engine::Vec3::down(), engine::Vec3::forward()));
  auto& particles = spray.addComponent<engine::ParticleSystem>();
  particles.playOnAwake = false;
  // With no emission over time and no play on awake, emit is the only source, so the count is
  // exact. A zero cone and equal speeds make the three land together, after about 1 m at 5 m/s =
  // 0.2 s.
  particles.rateOverTime = 0;
  particles.coneAngle = 0;
  particles.startSpeed = 5;
  particles.collisions = true;
  auto& effect = spray.addComponent<BloodEffect>();
  effect.DecalTemplate = *original;
  world.step(kFrame);
  // The effect finds the particle system on its own object during the first step.
  ASSERT_EQ(effect.Particles.get(), &particles);
  particles.emit(3);
  seconds(0.5);
  EXPECT_EQ(live(), 3) << "three collisions in one notification, three decals";
  for (auto* d : world.findAll<BloodDecal>()) {
    if (!d->gameObject().activeInHierarchy()) continue;
    // Decals sit at the root of the world, so destroying the spray doesn't take them along.
    EXPECT_EQ(d->transform().parent(), nullptr);
    EXPECT_NEAR(d->transform().position().y, 0, 0.05f);
  }
}

// The spray template of the scenes: it removes itself when it is done, its decals stay on
// their own clocks, and a revive clears it from a body.
TEST_F(DecalTest, SprayTemplateRemovesItself) {
  engine::GameObject& floor = world.createObject("Floor");
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<engine::BoxCollider>(engine::Vec3{20, 1, 20});
  engine::GameObject& sprayTemplate = buildBloodEffectTemplate(world, nullptr);
  EXPECT_NE(sprayTemplate.getComponent<Gsw>(), nullptr);
  engine::GameObject& spray =
      world.instantiate(sprayTemplate, {0, 0.5f, 0}, engine::lookRotation(engine::Vec3::down(), engine::Vec3::forward()));
  spray.setActive(true);
  // This local hides the fixture's live(), hence the this-> in the counts below.
  const engine::Ref<engine::GameObject> live(spray);
  seconds(1);
  EXPECT_TRUE(live);
  EXPECT_GT(this->live(), 0) << "the drops marked the floor";
  seconds(1);
  EXPECT_FALSE(live);
  // Longer than the 70 s an unswitched decal lasts, counted from the last drop.
  seconds(80);
  EXPECT_EQ(this->live(), 0) << "and their marks went on their own";
}

}  // namespace
}  // namespace game::test

// The animator sync's state: what an owner writes is what another copy applies, and a state
// that does not fit the copy's animator changes nothing.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "engine/core/World.h"
#include "engine/media/anim/Animator.h"
#include "engine/net/AnimatorSync.h"
#include "game/scenes/Assets.h"

namespace game::test {
namespace {

// Round-trips animator state between two animators in one world, with no network in between: one
// side's writeSync fills a byte vector and the other side's readSync takes it. Both sides get the
// same body controller, so they agree on the order and types of the parameters. The second test
// damages a good state in one way at a time and expects the receiver to keep its values. The
// pointers refer to components of an object created in the given world, so that world must outlive
// them.
struct Animated {
  explicit Animated(engine::World& w, const char* name) {
    engine::GameObject& o = w.createObject(name);
    animator = &o.addComponent<engine::Animator>(assets::bodyController());
    sync = &o.addComponent<engine::net::AnimatorSync>();
  }
  engine::Animator* animator;
  engine::net::AnimatorSync* sync;
};

TEST(AnimatorSync, CarriesBoolsFloatsAndIntegers) {
  engine::World world;
  engine::WorldScope scope(world);
  Animated owner(world, "owner"), copy(world, "copy");
  owner.animator->setFloat("Speed", 3.25f);
  owner.animator->setBool("Crouch", true);
  owner.animator->setBool("Grounded", false);
  owner.animator->setInteger("Weapon", -4);
  owner.animator->setTrigger("Swing");
  std::vector<std::uint8_t> state;
  owner.sync->writeSync(state);
  EXPECT_LE(state.size(), 256u);
  copy.sync->readSync(state, 0);
  EXPECT_EQ(copy.animator->getFloat("Speed"), 3.25f);
  EXPECT_TRUE(copy.animator->getBool("Crouch"));
  EXPECT_FALSE(copy.animator->getBool("Grounded"));
  EXPECT_EQ(copy.animator->getInteger("Weapon"), -4);
  EXPECT_FALSE(copy.animator->getTrigger("Swing")) << "triggers travel as remote calls";
}

TEST(AnimatorSync, StatesThatDoNotFitAreIgnored) {
  engine::World world;
  engine::WorldScope scope(world);
  Animated owner(world, "owner"), copy(world, "copy");
  owner.animator->setFloat("Speed", 2);
  std::vector<std::uint8_t> good;
  owner.sync->writeSync(good);
  // Differs from the 2 in the good state, so a state applied even in part would show.
  copy.animator->setFloat("Speed", 7);
  copy.animator->setInteger("Weapon", 1);

  // Byte 0 is the parameter count, so the float fills bytes 1 to 4, lowest byte first: 2.0f is
  // 0x40000000, which puts 0x40 in s[4].
  auto withFloat = [&](float v) {
    auto s = good;
    const auto u = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) s[1 + i] = static_cast<std::uint8_t>(u >> (8 * i));  // "Speed" comes first
    return s;
  };
  // The bad "Crouch" byte follows a valid "Speed" of 2, so a reader that applied fields while
  // parsing would leave 2 instead of 7.
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {static_cast<std::uint8_t>(good[0] + 1)},
      std::vector<std::uint8_t>(good.begin(), good.end() - 1),
      [&] { auto s = good; s.push_back(0); return s; }(),
      [&] { auto s = good; s[0] = 3; return s; }(),
      [&] { auto s = good; s[5] = 2; return s; }(),  // "Crouch" as neither 0 nor 1
      withFloat(std::nanf("")),
      withFloat(INFINITY),
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    copy.sync->readSync(bad[i], 0);
    EXPECT_EQ(copy.animator->getFloat("Speed"), 7) << "case " << i;
    EXPECT_EQ(copy.animator->getInteger("Weapon"), 1) << "case " << i;
  }

  // Without a controller nothing is written and nothing read.
  engine::GameObject& bare = world.createObject("bare");
  bare.addComponent<engine::Animator>();
  auto& bareSync = bare.addComponent<engine::net::AnimatorSync>();
  std::vector<std::uint8_t> none;
  bareSync.writeSync(none);
  EXPECT_TRUE(none.empty());
  // Passes by returning normally, as there is no parameter to compare.
  bareSync.readSync(good, 0);
}

}  // namespace
}  // namespace game::test

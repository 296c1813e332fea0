// The owner's bleeding: the drip chains and their counts, the freeze check and when it may
// leave the room, and the reset of a revive on the owner's and the other copies.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Health.h"

namespace game::test {
namespace {

class BleedTest : public HealthTest {
 protected:
  // Starts limb i's bleeding at `interval`, as a hit's damage step leaves it.
  void bleedFrom(NetworkPlayer& own, std::size_t i, float interval) {
    alice_->in([&] {
      NetworkLimb& limb = limbOf(own, i);
      limb.DripInterval = interval;
      limb.startRoutine("RestartBleed", limb.RestartBleed());
    });
  }
  bool bleeding(NetworkPlayer& own, std::size_t i) {
    NetworkLimb& limb = limbOf(own, i);
    return limb.runningRoutines("Bleed") + limb.runningRoutines("RestartBleed") > 0;
  }
};

TEST_F(BleedTest, ChainDripsUntilTheIntervalReachesTen) {
  struct Case {
    float interval;
    int drips;
    float endsAbove;
  } cases[] = {{0, 481, 10}, {4, 159, 10}, {9.96f, 1, 10.0148f}};
  alice_ = &addClient("Alice");
  ASSERT_TRUE(enterRoom(*alice_));
  NetworkPlayer& own = *localBody(*alice_);
  // Long chains: frames of two seconds, and physics steps of a quarter second for the body that
  // stands still, keep the run short. Each drip still waits its own interval, and a chain never
  // drips twice in one frame, so the counts are those of any frame rate.
  alice_->world.time().maximumDeltaTime = 2;
  alice_->world.time().fixedDeltaTime = 0.25f;
  engine::StepOptions o;
  o.dt = 2;
  o.wallLimit = std::chrono::seconds(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    alice_->in([&] { own.Health = 100; });
    bleedFrom(own, 1, c.interval);
    ASSERT_TRUE(engine::stepUntil(worlds(), [&] { return !bleeding(own, 1); }, o));
    frames(30);  // the last freeze check
    const float lost = 100 - own.Health;
    EXPECT_NEAR(lost / 0.035f, c.drips, 0.2f);
    EXPECT_GE(limbOf(own, 1).DripInterval, 10);
    EXPECT_NEAR(limbOf(own, 1).DripInterval, c.endsAbove, c.drips == 1 ? 1e-4f : 0.06f);
    EXPECT_TRUE(inRoom(*alice_)) << "every drip took effect";
  }
}

TEST_F(BleedTest, FirstDripComesAboutATenthOfASecondAfterTheRestart) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  NetworkPlayer& own = *localBody(*alice_);
  const double start = timeOf(*alice_);
  bleedFrom(own, 0, 0);
  ASSERT_TRUE(until([&] { return own.Health < 100; }));
  EXPECT_NEAR(timeOf(*alice_) - start, 0.1, 1.5 / 60);
  EXPECT_FLOAT_EQ(own.Health, 100 - 0.035f);
}

// The freeze check leaves the room only when the drip's loss could have changed the health.
TEST_F(BleedTest, FreezeCheckLeavesOnlyWhenTheLossCouldHaveTakenEffect) {
  struct Case {
    const char* name;
    float health;
    bool held;  // the health is put back after every frame
    bool leaves;
  } cases[] = {
      {"held", 80, true, true},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), false, false},
      {"dead far below", -1e9f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clients_.clear();
    exists_ = false;
    ASSERT_NO_FATAL_FAILURE(twoInARoom());
    NetworkPlayer& own = *localBody(*alice_);
    if (c.health < 0) {
      alice_->in([&] {
        own.Health = 0;
        own.CheckHealth();
      });
      ASSERT_TRUE(own.IsDead());
    }
    alice_->in([&] { own.Health = c.health; });
    bleedFrom(own, 0, 0);
    // The body goes with the match once its player has left.
    const engine::Ref<NetworkPlayer> body(own);
    for (int f = 0; f < 40; ++f) {
      frames(1);
      if (c.held && body) alice_->in([&] { body->Health = c.health; });
    }
    if (c.leaves)
      EXPECT_TRUE(until([&] { return !inRoom(*alice_); }));
    else
      EXPECT_TRUE(inRoom(*alice_));
  }
}

// The revive's reset: the owner stops bleeding with full blood; another copy's waiting drip
// never comes.
TEST_F(BleedTest, ResetStopsTheBleedingOnEveryCopy) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  NetworkPlayer& own = *localBody(*alice_);
  NetworkLimb& copy = limbOf(*bodyOf(*bob_, *alice_), 0);
  const int bobsDecals = decals(*bob_);
  hit(*bob_, *alice_, 0, 10);
  ASSERT_TRUE(until([&] { return copy.DripInterval < 10 && own.Health < 100; }));
  ASSERT_EQ(copy.runningRoutines("go") + copy.runningRoutines("RestartRemoteDrip"), 1);
  seconds(1);
  alice_->in([&] { own.View->rpc("Rp2", engine::net::CallTarget::All); });
  ASSERT_TRUE(until([&] { return copy.DripInterval == 10; }));
  NetworkLimb& limb = limbOf(own, 0);
  EXPECT_EQ(limb.DripInterval, 10);
  EXPECT_EQ(limb.Blood, 20);
  const engine::Color full = limb.BloodGradient.evaluate(1);
  EXPECT_EQ(limb.BloodIndicator->color.r, full.r);
  EXPECT_EQ(limb.runningRoutines(), 0);
  const float health = own.Health;
  seconds(8);
  EXPECT_EQ(own.Health, health) << "no further drip";
  EXPECT_EQ(copy.runningRoutines("go"), 0);
  EXPECT_EQ(decals(*bob_), bobsDecals) << "the waiting drip never showed";
}

}  // namespace
}  // namespace game::test

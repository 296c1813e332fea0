// Fall damage on the owner's copy: the table of landing speeds, the bleeding it opens, real
// falls from the arena's two ledges, and the other copies that never run it.

#include <gtest/gtest.h>

#include <cmath>

#include "Health.h"
#include "game/scenes/ArenaScene.h"

namespace game::test {
namespace {

class FallTest : public HealthTest {
 protected:
  int steps(Client& c) {
    int n = 0;
    for (const auto& p : c.audio->log()) n += p.clip.rfind("Step", 0) == 0;
    return n;
  }
};

TEST_F(FallTest, LandingSpeedTable) {
  struct Case {
    float vy;
    bool reacts;     // the arms' "FallDamage" on layer 2 and a landing step
    float weight;    // of layer 2
    float health;    // after the landing, from 100
    float interval;  // of the first limb, from 10
    bool sounds;     // the fall sound
  } cases[] = {
      {6.99f, false, 0, 100, 10, false}, {7, true, 0.1375f, 100, 10, false}, {8, true, 0.1625f, 100, 10, false},
      {9, true, 0.1875f, 100, 0, true},  {10, true, 0.2125f, 80, 0, true},
  };
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  NetworkPlayer& own = *localBody(alice);
  engine::Animator& arms = *own.Controller->ArmsAnimator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vy);
    alice.in([&] {
      own.Health = 100;
      limbOf(own, 0).ResetBlood();
      arms.setLayerWeight(NetworkPlayer::kHitLayer, 0);
      arms.play("None", NetworkPlayer::kHitLayer);
    });
    alice.audio->clear();
    alice.in([&] { own.Land(c.vy); });
    EXPECT_EQ(arms.isInState(NetworkPlayer::kHitLayer, "FallDamage"), c.reacts);
    EXPECT_NEAR(arms.layerWeight(NetworkPlayer::kHitLayer), c.weight, 1e-5f);
    EXPECT_EQ(steps(alice), c.reacts ? 1 : 0);
    EXPECT_FLOAT_EQ(own.Health, c.health);
    if (c.sounds) {
      EXPECT_FLOAT_EQ(own.HealthBar->value(), c.health) << "the bar shows the health";
    }
    EXPECT_FLOAT_EQ(limbOf(own, 0).DripInterval, c.interval);
    EXPECT_EQ(playsOf(alice, "Fall"), c.sounds ? 1 : 0);
    for (const auto& p : alice.audio->log())
      if (p.clip == "Fall") {
        EXPECT_FLOAT_EQ(p.volumeScale, 2.8f);
      }
    EXPECT_EQ(limbOf(own, 0).runningRoutines("RestartRemoteDrip"), c.sounds ? 1 : 0) << "one drip";
    frames(3);
  }

  // A landing at 17 from full health costs 2 x 17 x 8 = 272 and kills.
  alice.in([&] {
    own.Health = 100;
    own.Land(17);
  });
  EXPECT_FLOAT_EQ(own.Health, -172);
  EXPECT_TRUE(own.IsDead());

  // The other copies never run it.
  NetworkPlayer& copy = *bodyOf(*bob_, alice);
  const float before = copy.Health;
  bob_->in([&] { copy.Land(20); });
  EXPECT_EQ(copy.Health, before);
  EXPECT_EQ(limbOf(copy, 0).DripInterval, 10);
}

// The bleeding that follows is set by the health left after the fall, not by its damage.
TEST_F(FallTest, BleedingFollowsTheHealthLeft) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  NetworkPlayer& own = *localBody(*alice_);
  alice_->in([&] {
    own.Health = 30;
    limbOf(own, 0).BleedFactor = 0.05f;
    own.Land(10);
  });
  EXPECT_FLOAT_EQ(own.Health, 10);
  EXPECT_FLOAT_EQ(limbOf(own, 0).DripInterval, 10 - 2 * 10 * 0.05f);
}

// Real falls in the arena: from the high ledge the body lives, hurt and bleeding; from the
// tower it dies. A body that only slides sideways into a wall takes nothing.
TEST_F(FallTest, FallsFromTheArenasLedges) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  NetworkPlayer& own = *localBody(alice);
  const int decalsBefore = decals(alice);

  // Beside the high ledge's edge at its height: the same fall as stepping off it.
  alice.in([&] { own.transform().setPosition({14.0f, kHighLedgeTop, 10}); });
  ASSERT_TRUE(until([&] { return own.Health < 100; }));
  EXPECT_GT(own.Health, 50);
  EXPECT_FALSE(own.IsDead());
  EXPECT_LT(limbOf(own, 0).DripInterval, 10);
  EXPECT_EQ(playsOf(alice, "Fall"), 1);
  ASSERT_TRUE(until([&] { return decals(alice) > decalsBefore; })) << "the fall bleeds";

  // Sideways into a wall, fast, with no fall: nothing.
  seconds(1);
  const float health = own.Health;
  alice.in([&] {
    own.transform().setPosition({17, 0.05f, 0});
    own.RootBody->setVelocity({30, 0, 0});
  });
  seconds(1);
  EXPECT_EQ(own.Health, health);

  // From the tower's top: death.
  alice.in([&] { own.transform().setPosition({-8.0f, kKillLedgeTop, -10}); });
  ASSERT_TRUE(until([&] { return own.IsDead(); }));
  EXPECT_LT(own.Health, 0.1f);
}

}  // namespace
}  // namespace game::test

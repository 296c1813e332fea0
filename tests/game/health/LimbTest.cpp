// Limb damage across clients of the real server: the owner's damage step and the others'
// drips, the calls that change nothing, spawn protection, the interval rules and the restart of
// the drip routines.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Health.h"

namespace game::test {
namespace {

class LimbTest : public HealthTest {
 protected:
  // Alice owns the body; Bob shoots; Carol looks on.
  void threeInARoom() {
    ASSERT_NO_FATAL_FAILURE(twoInARoom());
    carol_ = &addClient("Carol");
    ASSERT_TRUE(enterRoom(*carol_));
    ASSERT_TRUE(until([&] { return bodyOf(*carol_, *alice_) && bodyOf(*alice_, *carol_) && bodyOf(*bob_, *carol_); }));
  }
  NetworkLimb& own(std::size_t i) { return limbOf(*localBody(*alice_), i); }
  NetworkLimb& seenBy(Client& c, std::size_t i) { return limbOf(*bodyOf(c, *alice_), i); }
  Client* carol_ = nullptr;
};

TEST_F(LimbTest, OwnerTakesTheDamageAndTheOthersShortenTheirInterval) {
  ASSERT_NO_FATAL_FAILURE(threeInARoom());
  Client& alice = *alice_;
  NetworkPlayer& body = *localBody(alice);
  NetworkLimb& limb = own(0);
  ASSERT_TRUE(limb.enabled()) << "the owner's copy is enabled";
  EXPECT_FALSE(seenBy(*bob_, 0).enabled()) << "the others' copies are not";
  ASSERT_TRUE(limb.BloodIndicator);
  alice.audio->clear();

  hit(*bob_, alice, 0, 10);
  ASSERT_TRUE(until([&] { return body.Health < 100 && seenBy(*bob_, 0).DripInterval < 10 &&
                                 seenBy(*carol_, 0).DripInterval < 10; }));
  // The owner's damage carries a random factor of 0.9 to 1.1.
  const float d = 100 - body.Health;
  EXPECT_GE(d, 9 - 1e-4f);
  EXPECT_LE(d, 11 + 1e-4f);
  EXPECT_NEAR(limb.DripInterval, 10 - (1 + d * 0.5f), 1e-3f);
  EXPECT_NEAR(limb.Blood, 20 - d, 1e-3f);
  const engine::Color shown = limb.BloodIndicator->color;
  const engine::Color expected = limb.BloodGradient.evaluate(limb.Blood / limb.MaxBlood);
  EXPECT_NEAR(shown.r, expected.r, 1e-5f);
  EXPECT_NEAR(shown.g, expected.g, 1e-5f);
  EXPECT_EQ(body.HealthBar->maxValue(), 100);
  EXPECT_FLOAT_EQ(body.HealthBar->value(), body.Health);
  EXPECT_EQ(playsOf(alice, "Hit"), 1);
  for (const auto& p : alice.audio->log())
    if (p.clip == "Hit") {
      EXPECT_EQ(p.volumeScale, 2);
    }
  engine::Animator& arms = *body.Controller->ArmsAnimator;
  EXPECT_GE(arms.layerWeight(NetworkPlayer::kHitLayer), 0.1f);
  EXPECT_LE(arms.layerWeight(NetworkPlayer::kHitLayer), 1.0f);
  const std::string state = arms.currentState(NetworkPlayer::kHitLayer);
  EXPECT_TRUE(state == "Damage1" || state == "Damage2" || state == "Damage3") << state;

  // The others take the damage as it came: 10 - (1 + 5).
  EXPECT_FLOAT_EQ(seenBy(*bob_, 0).DripInterval, 4);
  EXPECT_FLOAT_EQ(seenBy(*carol_, 0).DripInterval, 4);
  EXPECT_EQ(seenBy(*bob_, 0).Blood, 20) << "blood is the owner's alone";
  EXPECT_EQ(playsOf(*bob_, "Hit"), 0);

  // A second hit that would take the interval below 0 leaves it at exactly 0 everywhere.
  hit(*bob_, alice, 0, 30);
  ASSERT_TRUE(until([&] { return limb.DripInterval == 0 && seenBy(*bob_, 0).DripInterval == 0 &&
                                 seenBy(*carol_, 0).DripInterval == 0; }));
  EXPECT_LT(limb.Blood, 0) << "blood is not clamped";
}

TEST_F(LimbTest, DamageThatIsNotAboveZeroOrNotFiniteChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(threeInARoom());
  Client& alice = *alice_;
  NetworkPlayer& body = *localBody(alice);
  // Through the network: what a client can send.
  for (float bad : {0.0f, -5.0f, -std::numeric_limits<float>::max()}) hit(*bob_, alice, 0, bad);
  // Directly on each copy: what the protocol refuses to carry.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    for (Client* c : {alice_, bob_, carol_}) c->in([&] { limbOf(*bodyOf(*c, alice), 0).B(bad); });
  // A real hit on another limb, sent after the others, marks that they have all arrived.
  hit(*bob_, alice, 1, 10);
  ASSERT_TRUE(until([&] { return own(1).DripInterval < 10 && seenBy(*carol_, 1).DripInterval < 10; }));
  frames(5);
  EXPECT_EQ(own(0).DripInterval, 10);
  EXPECT_EQ(own(0).Blood, 20);
  EXPECT_EQ(seenBy(*bob_, 0).DripInterval, 10);
  EXPECT_EQ(seenBy(*carol_, 0).DripInterval, 10);
  EXPECT_EQ(playsOf(alice, "Hit"), 1) << "only the marker's hit sounded";
  EXPECT_GT(body.Health, 80);
}

// One forged call with an enormous damage counts as the strongest hit of the match: it kills,
// but leaves a health whose drips still take effect, so the freeze check keeps the player in.
TEST_F(LimbTest, EnormousDamageCountsAsTheLargestHit) {
  ASSERT_NO_FATAL_FAILURE(threeInARoom());
  Client& alice = *alice_;
  NetworkPlayer& body = *localBody(alice);
  const float most = own(2).MaxDamage;
  hit(*bob_, alice, 2, 1e30f);
  ASSERT_TRUE(until([&] { return body.IsDead(); }));
  EXPECT_TRUE(std::isfinite(body.Health));
  EXPECT_GE(100 - body.Health, most * 0.9f - 1e-2f);
  EXPECT_LE(100 - body.Health, most * 1.1f + 1e-2f);
  EXPECT_EQ(seenBy(*bob_, 2).DripInterval, 0);
  const float afterHit = body.Health;
  seconds(3);
  EXPECT_TRUE(inRoom(alice)) << "the dead body bleeds on and stays in the room";
  EXPECT_LT(body.Health, afterHit - 0.035f * 5) << "dead bodies go on bleeding";
}

TEST_F(LimbTest, SpawnProtectedOwnerIgnoresTheHitWhileTheOthersStillShowADrip) {
  ASSERT_NO_FATAL_FAILURE(threeInARoom());
  Client& alice = *alice_;
  NetworkPlayer& body = *localBody(alice);
  alice.in([&] { body.protectionMarker()->setName("sniperEvents"); });
  ASSERT_TRUE(body.IsSpawnProtected());
  const engine::Color before = own(0).BloodIndicator->color;
  const int decalsBefore = decals(*bob_);
  alice.audio->clear();
  hit(*bob_, alice, 0, 10);
  ASSERT_TRUE(until([&] { return seenBy(*bob_, 0).DripInterval < 10 && seenBy(*carol_, 0).DripInterval < 10; }));
  frames(5);
  EXPECT_EQ(body.Health, 100);
  EXPECT_EQ(own(0).DripInterval, 10);
  EXPECT_EQ(own(0).Blood, 20);
  EXPECT_EQ(own(0).BloodIndicator->color.r, before.r);
  EXPECT_EQ(playsOf(alice, "Hit"), 0);
  EXPECT_FLOAT_EQ(seenBy(*bob_, 0).DripInterval, 4);
  // About 4.1 s later exactly one drip shows under the limb, and the interval grows a thousandth.
  seconds(4.3);
  EXPECT_EQ(decals(*bob_), decalsBefore + 1);
  EXPECT_FLOAT_EQ(seenBy(*bob_, 0).DripInterval, 4.004f);
  seconds(5);
  EXPECT_EQ(decals(*bob_), decalsBefore + 1) << "one hit, one drip";
}

TEST_F(LimbTest, BleedFactorZeroShortensByExactlyOneEverywhere) {
  ASSERT_NO_FATAL_FAILURE(threeInARoom());
  for (Client* c : {alice_, bob_, carol_}) c->in([&] { limbOf(*bodyOf(*c, *alice_), 3).BleedFactor = 0; });
  hit(*bob_, *alice_, 3, 17);
  ASSERT_TRUE(until([&] { return own(3).DripInterval < 10 && seenBy(*bob_, 3).DripInterval < 10 &&
                                 seenBy(*carol_, 3).DripInterval < 10; }));
  EXPECT_EQ(own(3).DripInterval, 9);
  EXPECT_EQ(seenBy(*bob_, 3).DripInterval, 9);
  EXPECT_EQ(seenBy(*carol_, 3).DripInterval, 9);
}

// On another client, a newer hit replaces a drip that still waits.
TEST_F(LimbTest, NewerHitReplacesTheWaitingDripOnTheOthers) {
  ASSERT_NO_FATAL_FAILURE(threeInARoom());
  const int before = decals(*bob_);
  hit(*bob_, *alice_, 0, 10);
  ASSERT_TRUE(until([&] { return seenBy(*bob_, 0).DripInterval < 10; }));
  const double first = timeOf(*bob_);
  EXPECT_FLOAT_EQ(seenBy(*bob_, 0).DripInterval, 4);
  seconds(1);
  hit(*bob_, *alice_, 0, 10);
  ASSERT_TRUE(until([&] { return seenBy(*bob_, 0).DripInterval == 0; }));
  const double second = timeOf(*bob_);
  ASSERT_TRUE(until([&] { return decals(*bob_) > before; }));
  EXPECT_LT(timeOf(*bob_) - second, 0.3) << "the drip comes about 0.1 s after the second hit";
  EXPECT_LT(timeOf(*bob_) - first, 4.0) << "the first hit's drip never came";
  seconds(5);
  EXPECT_EQ(decals(*bob_), before + 1);
}

// Several hits in one frame each restart the bleeding: that frame leaves as many new drip
// routines as hits.
TEST_F(LimbTest, SeveralHitsInOneFrameStartSeveralChains) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  NetworkLimb& limb = own(4);
  NetworkLimb& copy = seenBy(*bob_, 4);
  alice.in([&] {
    for (int i = 0; i < 3; ++i) limb.ApplyBloodDamage(1);
  });
  bob_->in([&] {
    for (int i = 0; i < 3; ++i) copy.B(1);
  });
  EXPECT_EQ(limb.runningRoutines("RestartBleed"), 3);
  EXPECT_EQ(copy.runningRoutines("RestartRemoteDrip"), 3);
  frames(2);
  EXPECT_EQ(limb.runningRoutines("Bleed"), 3);
  EXPECT_EQ(copy.runningRoutines("go"), 3);
}

}  // namespace
}  // namespace game::test

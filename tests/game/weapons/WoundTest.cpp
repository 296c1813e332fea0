// A fight between two players of a room of the real server, from the trigger to the wound: the
// shooter aims at a limb of the other's body and fires; the victim's own client loses health and
// bleeds from that limb, the shooter's points grow by the damage of each first-ray hit, and
// enough hits kill the victim, whose body falls.

#include <gtest/gtest.h>

#include <chrono>

#include "game/match/NetworkLimb.h"
#include "tests/game/weapons/Arsenal.h"

namespace game::test {
namespace {

using engine::Vec3;

class WoundTest : public ArsenalTest {
 protected:
  static NetworkLimb* limbOf(NetworkPlayer& body, std::size_t i) {
    return body.LimbColliders.at(i)->gameObject().getComponent<NetworkLimb>();
  }
  // The limb nearest the chest of a standing body.
  static std::size_t chestOf(NetworkPlayer& body) {
    std::size_t best = 0;
    const float chest = body.transform().position().y + 1.2f;
    for (std::size_t i = 0; i < body.LimbColliders.size(); ++i)
      if (std::abs(body.LimbColliders[i]->transform().position().y - chest) <
          std::abs(body.LimbColliders[best]->transform().position().y - chest))
        best = i;
    return best;
  }
  bool longUntil(const std::function<bool()>& done) {
    engine::StepOptions o;
    o.wallLimit = std::chrono::seconds(120);
    return engine::stepUntil(worlds(), done, o);
  }
};

TEST_F(WoundTest, ShotsWoundBleedAndKillTheBodyTheyHit) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  standAndAim(bob, {8, 0.1f, 8}, {8, 1.6f, 0});
  ASSERT_TRUE(until([&] {
    return length(bodyOf(alice, bob)->transform().position() - localBody(bob)->transform().position()) < 0.01f;
  }));
  frames(10);
  NetworkPlayer& victim = *localBody(bob);
  NetworkPlayer& victimOnAlice = *bodyOf(alice, bob);
  const std::size_t limb = chestOf(victimOnAlice);
  NetworkLimb* wounded = limbOf(victim, limb);
  ASSERT_NE(wounded, nullptr);

  switchTo(alice, kPistol);
  Gun& pistol = gun(alice, kPistol);
  steady(pistol);
  const int points = alice.in([] { return NetworkRoom::Instance()->MatchPoints; });
  const auto target = [&] { return victimOnAlice.LimbColliders[limb]->transform().position(); };
  standAndAim(alice, {8, 0.1f, 3}, target());
  frames(30);
  standAndAim(alice, {8, 0.1f, 3}, target());
  fireOnce(alice);
  ASSERT_TRUE(until([&] { return victim.Health < 100; }));
  EXPECT_EQ(alice.in([] { return NetworkRoom::Instance()->MatchPoints; }), points + static_cast<int>(pistol.Damage));
  EXPECT_LT(wounded->DripInterval, 10) << "the wounded limb bleeds";
  EXPECT_GT(wounded->runningRoutines(), 0);

  // Shot after shot until the body falls.
  int shots = 1;
  while (!victim.IsDead() && shots < 40) {
    frames(static_cast<int>(60 / pistol.FireRate) + 2);
    standAndAim(alice, {8, 0.1f, 3}, target());
    fireOnce(alice);
    ++shots;
    frames(5);
  }
  ASSERT_TRUE(longUntil([&] { return victim.IsDead(); })) << shots << " shots, health " << victim.Health;
  EXPECT_GT(shots, 1) << "one pistol shot does not kill";
  EXPECT_TRUE(until([&] { return bodyOf(alice, bob)->IsDead(); })) << "every client sees the death";
}

}  // namespace
}  // namespace game::test

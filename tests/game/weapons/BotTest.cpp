// The headless bot as a shooter: it turns onto another body it can see and fires until its hits
// earn points, and it counts its own body's deaths and respawns.

#include <gtest/gtest.h>

#include "game/scenes/HeadlessBot.h"
#include "tests/game/weapons/Arsenal.h"

namespace game::test {
namespace {

class BotTest : public ArsenalTest {};

TEST_F(BotTest, FiresAtAVisibleBodyAndCountsDeathsAndRespawns) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  // Face to face across open ground, Alice looking away at first.
  standAndAim(bob, {8, 0.1f, -12}, {8, 1.6f, -2});
  standAndAim(alice, {8, 0.1f, -2}, {8, 1.6f, 10});
  HeadlessBot bot;
  bool fired = false;
  EXPECT_TRUE(until([&] {
    bot.drive(alice.world);
    fired = fired || bot.firing();
    return fired && alice.in([] { return NetworkRoom::Instance()->MatchPoints; }) > 0;
  }));

  // Death is the body's main collider switched off; the revive switches it on again.
  NetworkPlayer& body = *localBody(alice);
  EXPECT_EQ(bot.deaths(), 0);
  for (int round = 1; round <= 2; ++round) {
    body.MainCollider->setEnabled(false);
    bot.drive(alice.world);
    frames(1);
    EXPECT_EQ(bot.deaths(), round);
    EXPECT_EQ(bot.respawns(), round - 1);
    body.MainCollider->setEnabled(true);
    bot.drive(alice.world);
    EXPECT_EQ(bot.respawns(), round);
  }
}

}  // namespace
}  // namespace game::test

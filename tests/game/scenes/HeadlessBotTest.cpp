// The headless bot against the real server: nothing in the menu; in the match its client's body
// walks, turns both ways and jumps, and the other client sees it move; after the match the
// axes are the devices' again.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/media/input/Input.h"
#include "game/match/PlayerMovementController.h"
#include "game/scenes/HeadlessBot.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {
namespace {

// The turn from one yaw to the next, in (-180, 180].
float turnBetween(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

class HeadlessBotTest : public GameTest {};

TEST_F(HeadlessBotTest, WalksTurnsAndJumpsTheBodyOnlyInTheMatch) {
  Client& alice = addClient("Alice");
  Client& bob = addClient("Bob");
  HeadlessBot bot;
  auto vertical = [&] { return alice.in([] { return engine::Input::current().getAxis("Vertical"); }); };

  ASSERT_TRUE(connect(alice));
  for (int i = 0; i < 10; ++i) {
    bot.drive(alice.world);
    frames(1);
  }
  EXPECT_FALSE(bot.driving()) << "no body in the menu";
  EXPECT_EQ(vertical(), 0);

  ASSERT_TRUE(enterRoom(alice));
  ASSERT_TRUE(enterRoom(bob));
  ASSERT_TRUE(until([&] { return bodyOf(bob, alice) != nullptr; }));
  NetworkPlayer& own = *localBody(alice);
  NetworkPlayer& copy = *bodyOf(bob, alice);
  PlayerMovementController& mover = *own.Controller;
  const engine::Vec3 start = own.transform().position();
  const engine::Vec3 seenAt = copy.transform().position();
  float yaw = own.transform().eulerAngles().y;
  bool jumped = false, turnedRight = false, turnedLeft = false;
  EXPECT_TRUE(until([&] {
    bot.drive(alice.world);
    const float now = own.transform().eulerAngles().y;
    const float turn = turnBetween(yaw, now);
    yaw = now;
    turnedRight = turnedRight || turn > 0.1f;
    turnedLeft = turnedLeft || turn < -0.1f;
    jumped = jumped || mover.IsJumping;
    return jumped && turnedRight && turnedLeft && distance(own.transform().position(), start) > 3 &&
           distance(copy.transform().position(), seenAt) > 2;
  })) << "jumped " << jumped << " right " << turnedRight << " left " << turnedLeft << " walked "
      << distance(own.transform().position(), start) << " seen " << distance(copy.transform().position(), seenAt);
  EXPECT_TRUE(bot.driving());
  EXPECT_EQ(vertical(), 1);

  // Back in the menu the bot lets go of the axes.
  alice.in([] { GameManager::Instance()->Leave(); });
  EXPECT_TRUE(until([&] {
    bot.drive(alice.world);
    return alice.world.activeScene() == kMenuScene && !bot.driving();
  }));
  frames(2);
  EXPECT_EQ(vertical(), 0);
}

}  // namespace
}  // namespace game::test

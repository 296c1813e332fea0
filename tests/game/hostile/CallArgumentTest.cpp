// Remote calls with arguments that the service does not carry: the client refuses them itself
// and stays in the room, instead of sending what would get it cut off.

#include <gtest/gtest.h>

#include <limits>

#include "tests/game/support/GamePeers.h"

namespace game::test {
namespace {

using engine::net::CallTarget;

class CallArgumentTest : public GameTest {};

TEST_F(CallArgumentTest, NonFiniteFloatsAreRefusedBeforeTheyLeave) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    bool sent;
  } cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), false},
      {kInf, false},
      {-kInf, false},
      {std::numeric_limits<float>::max(), true},
      {-0.0f, true},
      {std::numeric_limits<float>::denorm_min(), true},
  };
  int model = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // No method takes a float here: only whether it leaves, and what follows it, counts.
    EXPECT_EQ(alice.in([&] { return localBody(alice)->View->rpc("a", CallTarget::Others, c.value); }), c.sent);
    model = (model + 1) % 4 + 1;
    alice.in([&] { localBody(alice)->SendWeaponIndex(model); });
    ASSERT_TRUE(until([&] { return bodyOf(bob, alice) && bodyOf(bob, alice)->weaponIndex() == model; }))
        << "the sender is still in the room";
    EXPECT_TRUE(alice.net.inRoom());
  }
}

}  // namespace
}  // namespace game::test

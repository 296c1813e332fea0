// Forged sync states of a body's owner, taken one at a time: what the copy applies and what it
// ignores, leaving itself as it was.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/World.h"
#include "engine/media/anim/Animator.h"
#include "engine/net/AnimatorSync.h"
#include "game/scenes/Assets.h"

namespace game::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The body controller's state: "Speed", "Crouch", "Grounded", "Aiming", "Weapon", "Swing", "Stab".
Bytes bodyState(float speed, bool crouch, std::int32_t weapon) {
  Bytes out{7};
  auto put = [&](std::uint32_t u) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  };
  put(std::bit_cast<std::uint32_t>(speed));
  out.insert(out.end(), {static_cast<std::uint8_t>(crouch), 1, 0});
  put(static_cast<std::uint32_t>(weapon));
  out.insert(out.end(), {0, 0});
  return out;
}

TEST(ForgedAnimatorState, IntegersTheAnimatorCannotHoldExactlyAreIgnored) {
  constexpr std::int32_t kExact = 1 << 24;  // the animator holds integers as floats
  const struct {
    std::int32_t weapon;
    bool applied;
  } cases[] = {
      {0, true},
      {-4, true},
      {kExact, true},
      {-kExact, true},
      {kExact + 1, false},
      {-kExact - 1, false},
      {std::numeric_limits<std::int32_t>::max(), false},
      {std::numeric_limits<std::int32_t>::max() - 63, false},
      {std::numeric_limits<std::int32_t>::min(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weapon);
    engine::World world;
    engine::WorldScope scope(world);
    engine::GameObject& o = world.createObject("copy");
    auto& animator = o.addComponent<engine::Animator>(assets::bodyController());
    auto& sync = o.addComponent<engine::net::AnimatorSync>();
    animator.setInteger("Weapon", 1);
    sync.readSync(bodyState(2.5f, true, c.weapon), 0);
    EXPECT_EQ(animator.getBool("Crouch"), c.applied);
    EXPECT_EQ(animator.getFloat("Speed"), c.applied ? 2.5f : 0.0f);
    // Read back only where it was applied: an integer beyond the float's range does not convert.
    if (c.applied) {
      EXPECT_EQ(animator.getInteger("Weapon"), c.weapon);
    }
  }
}

}  // namespace
}  // namespace game::test

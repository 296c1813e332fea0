// Aiming through the scoped rifle as the player sees it: the scope's overlay darkens the screen
// around a clear lens, and only while aiming.

#include <gtest/gtest.h>

#include "tests/engine/window/Display.h"
#include "tests/game/weapons/Arsenal.h"

namespace engine::test {
namespace {

// Puts a client with the sniper rifle in a room and grabs the window before, during and after
// aiming, sampling a few pixels each time. A pixel close to black counts as overlay and anything
// else as arena. The corners must change from arena to overlay and back, while a point near the
// centre shows the arena both before and during aiming.
class ScopePicture : public game::test::ArsenalTest {};

TEST_F(ScopePicture, TheOverlayCoversTheScreenOnlyWhileAimingThroughTheScope) {
  constexpr int kW = 640, kH = 360;
  auto window = openWindow(kW, kH);
  ASSERT_TRUE(window);
  game::test::Client& alice = addClient("Alice");
  window->attach(alice.world, false);
  ASSERT_TRUE(enterRoom(alice));
  switchTo(alice, game::test::kSniper);

  const Color32 overlay = toColor32(Color::black());
  // Samples sit 4 pixels in from the edges: x is 4 or 635, y is 4 or 355, with y counted from the
  // bottom.
  const int inset = 4;
  const struct {
    const char* name;
    int x, y;
  } corners[] = {{"lower left", inset, inset},
                 {"lower right", kW - 1 - inset, inset},
                 {"upper left", inset, kH - 1 - inset},
                 {"upper right", kW - 1 - inset, kH - 1 - inset}};
  const auto look = [&](const char* name) {
    // Qualified because the fixture's own frames, used below with just a count, would hide this
    // one.
    engine::test::frames(alice.world, *window, 2);
    Picture p = grab(*window);
    p.save(name);
    return p;
  };
  const auto showsArena = [&](const Picture& p, int x, int y) { return !near(p.at(x, y), overlay, 12); };

  const Picture before = look("before");
  for (const auto& c : corners) EXPECT_TRUE(showsArena(before, c.x, c.y)) << c.name << " before aiming";
  EXPECT_TRUE(showsArena(before, kW / 2, kH / 2 - 20)) << "centre before aiming";

  tap(alice, KeyCode::Q);
  frames(1);
  ASSERT_TRUE(gun(alice, game::test::kSniper).IsAiming);
  const Picture scoped = look("scoped");
  for (const auto& c : corners) {
    const Color32 seen = scoped.at(c.x, c.y);
    EXPECT_TRUE(near(seen, overlay, 12)) << c.name << " while aiming: " << int(seen.r) << "," << int(seen.g) << ","
                                         << int(seen.b);
  }
  EXPECT_TRUE(showsArena(scoped, kW / 2, kH / 2 - 20)) << "the lens shows the arena";
  // The edges halfway along are outside the lens too.
  EXPECT_TRUE(near(scoped.at(inset, kH / 2), overlay, 12));
  EXPECT_TRUE(near(scoped.at(kW - 1 - inset, kH / 2), overlay, 12));

  // Q toggles: the first tap began aiming and this one ends it.
  tap(alice, KeyCode::Q);
  frames(1);
  const Picture after = look("after");
  for (const auto& c : corners) EXPECT_TRUE(showsArena(after, c.x, c.y)) << c.name << " after aiming";
}

}  // namespace
}  // namespace engine::test

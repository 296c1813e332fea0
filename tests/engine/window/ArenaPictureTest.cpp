// A match as a person sees it in the window: another player's body shows where its position
// projects to, in its skin's colour, with its name tag above it.

#include <gtest/gtest.h>

#include "engine/media/render/Camera.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/window/GlRenderer.h"
#include "game/scenes/Assets.h"
#include "tests/engine/window/Display.h"
#include "tests/game/support/GamePeers.h"

namespace engine::test {
namespace {

class ArenaPicture : public game::test::GameTest {};

Vec2 projected(World& world, Vec3 point) {
  WorldScope scope(world);
  const Camera* cam = Camera::main(world);
  EXPECT_NE(cam, nullptr);
  const Vec3 s = cam ? cam->worldToScreenPoint(point) : Vec3{};
  EXPECT_GT(s.z, 0) << "in front of the camera";
  return {s.x, s.y};
}

TEST_F(ArenaPicture, AnotherBodyShowsInItsSkinWithItsNameAbove) {
  auto window = openWindow(640, 360);
  ASSERT_TRUE(window);
  constexpr int kBobSkin = 3;  // the third skin: blue
  game::test::Client& alice = addClient("Alice");
  game::test::Client& bob = addClient("Bob", kBobSkin);
  window->attach(alice.world, false);
  ASSERT_TRUE(enterRoom(alice));
  ASSERT_TRUE(enterRoom(bob));
  ASSERT_TRUE(until([&] { return bodyOf(alice, bob) != nullptr; }));

  // Bob steps in front of Alice's view, facing her.
  game::NetworkPlayer* aliceBody = localBody(alice);
  ASSERT_NE(aliceBody, nullptr);
  const Vec3 eye = alice.in([&] { return Camera::main(alice.world)->transform().position(); });
  Vec3 ahead = alice.in([&] { return Camera::main(alice.world)->transform().forward(); });
  ahead.y = 0;
  ahead = normalized(ahead);
  const Vec3 spot = aliceBody->transform().position() + ahead * 5.0f;
  bob.in([&] {
    game::NetworkPlayer* b = game::NetworkPlayer::Local();
    b->transform().setPosition(spot);
    b->transform().lookAt({eye.x, spot.y, eye.z});
  });
  game::NetworkPlayer* copy = bodyOf(alice, bob);
  ASSERT_TRUE(until([&] { return alice.in([&] { return distance(copy->transform().position(), spot) < 0.2f; }); }));
  frames(10);
  engine::test::frames(alice.world, *window, 1);
  const Picture picture = grab(*window);
  picture.save("");

  // The torso in Bob's skin, lit or in shade.
  const Vec2 torso = projected(alice.world, alice.in([&] { return copy->BodyRenderers[1]->transform().position(); }));
  const Color skin = game::assets::skins()[kBobSkin - 1]->color();
  const Color32 seen = picture.at(static_cast<int>(torso.x), static_cast<int>(torso.y));
  const Color32 full = toColor32(skin);
  EXPECT_GT(seen.b, 100) << "blue skin: " << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);
  EXPECT_LE(seen.b, full.b + 2);
  EXPECT_GT(seen.b, 3 * seen.r);
  EXPECT_GT(seen.b, 2 * seen.g);

  // White text above the head, where the tag's position projects to.
  const Vec2 tag = projected(alice.world, alice.in([&] { return copy->NameTag->transform().position(); }));
  const Vec2 head = projected(alice.world, alice.in([&] { return copy->BodyRenderers[0]->transform().position(); }));
  EXPECT_GT(tag.y, head.y);
  int white = 0;
  for (int y = static_cast<int>(tag.y) - 12; y <= static_cast<int>(tag.y) + 12; ++y)
    for (int x = static_cast<int>(tag.x) - 40; x <= static_cast<int>(tag.x) + 40; ++x) {
      const Color32 c = picture.at(x, y);
      if (c.r > 220 && c.g > 220 && c.b > 220) ++white;
    }
  EXPECT_GT(white, 15) << "the name tag's letters";
  // And none of it far to the side of the tag.
  int aside = 0;
  for (int y = static_cast<int>(tag.y) - 12; y <= static_cast<int>(tag.y) + 12; ++y)
    for (int x = static_cast<int>(tag.x) + 120; x <= static_cast<int>(tag.x) + 200; ++x) {
      const Color32 c = picture.at(x, y);
      if (c.r > 220 && c.g > 220 && c.b > 220) ++aside;
    }
  EXPECT_EQ(aside, 0);
}

}  // namespace
}  // namespace engine::test

// The name tag turns its text to the main camera after every frame's updates.

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/media/render/Camera.h"
#include "game/match/NameCanvas.h"

namespace game::test {
namespace {

TEST(NameCanvas, FacesTheMainCameraEveryFrame) {
  engine::World world;
  engine::WorldScope scope(world);
  engine::GameObject& tag = world.createObject("NameTag");
  tag.addComponent<NameCanvas>();
  tag.transform().setPosition({0, 2, 0});
  world.step(0.02f);
  EXPECT_LT(length(tag.transform().forward() - engine::Vec3{0, 0, 1}), 1e-5f) << "without a camera it stays";

  engine::GameObject& eye = world.createObject("Camera");
  eye.setTag(engine::Camera::kMainCameraTag);
  eye.addComponent<engine::Camera>();
  const struct {
    engine::Vec3 camera;
    engine::Vec3 forward;  // along the line from the camera through the tag
  } cases[] = {{{0, 2, -5}, {0, 0, 1}}, {{5, 2, 0}, {-1, 0, 0}}, {{0, 2, 5}, {0, 0, -1}}};
  for (const auto& c : cases) {
    eye.transform().setPosition(c.camera);
    world.step(0.02f);
    EXPECT_LT(length(tag.transform().forward() - c.forward), 1e-4f) << c.camera.x << "," << c.camera.z;
    EXPECT_GT(tag.transform().up().y, 0.99f) << "upright";
  }
  // A camera at the tag's own place gives it no direction: it stays as it was.
  const engine::Quat before = tag.transform().rotation();
  eye.transform().setPosition(tag.transform().position());
  world.step(0.02f);
  EXPECT_EQ(tag.transform().rotation(), before);
}

}  // namespace
}  // namespace game::test

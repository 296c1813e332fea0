// The rocket with the real physics: one launch per rocket, its push and thrust, the impact at
// every contact and at the fuse, copies launched from the launcher, and the tool label.

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/Rocket.h"
#include "game/match/ToolgunLabel.h"
#include "game/scenes/Assets.h"
#include "game/scenes/GameWorld.h"

namespace game::test {
namespace {

using engine::Vec3;

// Every rocket of a test reports to the same two counters, so a test reads totals over the loaded
// rocket and its copies.
class RocketTest : public ::testing::Test {
 protected:
  RocketTest() : world({.seed = 3}), scope_(world) {
    attachServices(world);
    // Without gravity the thrust is the one steady force on a flying rocket, so the expected
    // speeds can be worked out by hand.
    engine::PhysicsWorld::of(world).setGravity({0, 0, 0});
  }

  // A rocket whose minus forward axis points along `flight`, with counters on its events.
  Rocket& rocket(Vec3 at, Vec3 flight, engine::Transform* parent = nullptr) {
    engine::GameObject& o = world.createObject("Rocket", parent);
    o.transform().setPosition(at);
    o.transform().setRotation(engine::lookRotation(-flight));
    // The collider and the model's renderer start off, so finding them on after Launch proves that
    // Launch switched them.
    o.addComponent<engine::BoxCollider>().setEnabled(false);
    engine::GameObject& model = assets::part(world, engine::PrimitiveType::Cube, "Model", &o.transform(), {}, {0.1f, 0.1f, 0.3f});
    model.setLayer(5);
    auto& r = o.addComponent<Rocket>();
    r.Model = model.getComponent<engine::Renderer>();
    r.Model->setEnabled(false);
    r.LaunchSpeed = 10;
    r.Thrust = 2;
    r.Mass = 4;
    r.FuseSeconds = 0.5f;
    r.OnLaunch.addListener([this] { ++launches; });
    r.OnImpact.addListener([this] { ++impacts; });
    return r;
  }
  void seconds(float s) {
    // Rounding in the float sum may add one step; at a thrust of 0.5 per second that is 0.005 of
    // speed, inside the 0.02 tolerance of the thrust check.
    for (float t = 0; t < s; t += 0.01f) world.step(0.01f);
  }

  engine::World world;
  int launches = 0, impacts = 0;

 private:
  // Declared after world, so it is built from a finished world and destroyed before it.
  engine::WorldScope scope_;
};

TEST_F(RocketTest, LaunchesOnceFliesWithItsThrustAndImpactsAtTheFuse) {
  Rocket& r = rocket({0, 5, 0}, {0, 1, 0});
  r.Launch();
  ASSERT_TRUE(r.RocketBody);
  EXPECT_EQ(r.gameObject().layer(), Rocket::kLaunchedLayer);
  EXPECT_EQ(r.Model->gameObject().layer(), 5) << "children keep their layers";
  EXPECT_TRUE(r.Model->enabled());
  EXPECT_TRUE(r.getComponent<engine::BoxCollider>()->enabled());
  EXPECT_EQ(r.RocketBody->mass(), 4);
  EXPECT_EQ(r.RocketBody->collisionDetection(), engine::CollisionDetection::ContinuousDynamic);
  EXPECT_NEAR(r.RocketBody->velocity().y, 10, 1e-4f);
  EXPECT_EQ(launches, 1);
  // A second Launch must add neither another body nor another event.
  r.Launch();
  EXPECT_EQ(r.gameObject().getComponents<engine::Rigidbody>().size(), 1u);
  EXPECT_EQ(launches, 1);

  // Thrust 2 over mass 4 gives 0.5 per second, so 0.2 s take the speed from 10 to 10.1. The 0.35 s
  // further down bring the flight to 0.55 s, just past the 0.5 s fuse.
  seconds(0.2f);
  // The thrust adds Thrust / Mass per second along the flight.
  EXPECT_NEAR(r.RocketBody->velocity().y, 10 + 2.0f / 4 * 0.2f, 0.02f);
  EXPECT_EQ(impacts, 0);
  seconds(0.35f);
  EXPECT_EQ(impacts, 1) << "the fuse, once";
  seconds(1);
  EXPECT_EQ(impacts, 1);
}

TEST_F(RocketTest, EveryContactImpactsAndTheFuseOnceMore) {
  engine::GameObject& wall = world.createObject("Wall");
  wall.transform().setPosition({0, 0, 3});
  wall.addComponent<engine::BoxCollider>().setSize({4, 4, 0.5f});
  Rocket& r = rocket({0, 0, 0}, {0, 0, 1});
  // The wall's near face is at 3 - 0.25 = 2.75, reached in under 0.28 s at speed 10. The longer
  // fuse keeps the first 0.6 s free of its impact, and 0.6 + 0.5 = 1.1 s then passes it.
  r.FuseSeconds = 1;
  r.Launch();
  seconds(0.6f);
  EXPECT_GE(impacts, 1) << "the wall";
  // The number of contacts is left open, as the rocket may touch the wall more than once; after
  // this only the fuse may add an impact.
  const int contacts = impacts;
  seconds(0.5f);
  EXPECT_EQ(impacts, contacts + 1) << "and the fuse";
}

TEST_F(RocketTest, ShootLaunchesCopiesAndLeavesTheLoadedRocketHidden) {
  engine::GameObject& launcher = world.createObject("Launcher");
  launcher.transform().setPosition({0, 10, 0});
  Rocket& loaded = rocket({0, 10, 0.5f}, {1, 0, 0}, &launcher.transform());
  // Shown first, so that the hidden model checked below is the work of Shoot.
  loaded.ShowModel();
  loaded.Shoot();
  loaded.Shoot();
  EXPECT_FALSE(loaded.Model->enabled());
  EXPECT_FALSE(loaded.Launched);
  EXPECT_FALSE(loaded.RocketBody);
  EXPECT_EQ(loaded.gameObject().getComponents<engine::Rigidbody>().size(), 0u);
  std::vector<Rocket*> flying;
  for (Rocket* r : world.findAll<Rocket>())
    if (r->Launched) flying.push_back(r);
  ASSERT_EQ(flying.size(), 2u);
  for (Rocket* r : flying) {
    EXPECT_EQ(r->transform().parent(), nullptr);
    EXPECT_TRUE(r->Model->enabled());
    EXPECT_NE(r->Model.get(), loaded.Model.get()) << "each copy has its own model";
    EXPECT_NEAR(r->RocketBody->velocity().x, 10, 1e-4f);
  }
  // The listeners were added to the loaded rocket alone, so two counted launches mean that its
  // copies carry them.
  EXPECT_EQ(launches, 2);
  loaded.ShowModel();
  EXPECT_TRUE(loaded.Model->enabled());
}

TEST(ToolgunLabelTest, HoldsItsFieldsAndDestroysItsObject) {
  engine::World world({.seed = 1});
  engine::WorldScope scope(world);
  engine::GameObject& o = world.createObject("Tool");
  auto& label = o.addComponent<ToolgunLabel>();
  EXPECT_EQ(label.Caption, "Toolgun");
  EXPECT_EQ(label.Number, 0);
  label.SetLabel("anything");
  EXPECT_EQ(label.Caption, "Toolgun");
  // The Ref turns false once the object is gone, which is checked after a world step.
  engine::Ref<engine::GameObject> ref(o);
  label.DestroySelf();
  world.step(0.01f);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace game::test

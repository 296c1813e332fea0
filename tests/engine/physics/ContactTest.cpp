// Contact and trigger notifications, the collision matrix, and pointer clicks.

#include <algorithm>

#include "Scene.h"

namespace engine::test {
namespace {

TEST_F(PhysicsScene, LandingReportsTheImpactSpeedAsRelativeVelocity) {
  GameObject& ground = floor();
  auto& groundLog = ground.addComponent<ContactLog>();
  const float g = 9.81f;
  // The landing speed is that of free fall from the drop height, within one step of gravity
  // (0.2 m/s) and the step's discreteness.
  const float heights[] = {1, 5, 12};
  float x = -10;
  for (float h : heights) {
    SCOPED_TRACE(h);
    GameObject& body = capsule({x += 5, 1 + h, 0});  // the capsule's bottom h above the floor
    auto& log = body.addComponent<ContactLog>();
    ASSERT_TRUE(stepUntil([&] { return log.count("begin") > 0; }, 500));
    const auto& begin = *log.first("begin");
    EXPECT_EQ(begin.other, "floor");
    EXPECT_NEAR(begin.relativeVelocity.y, std::sqrt(2 * g * h), 0.25f);
    EXPECT_NEAR(begin.relativeVelocity.x, 0, 1e-3f);
    EXPECT_GE(begin.points, 1u);
    EXPECT_NEAR(begin.normal.y, 1, 1e-3f);  // from the floor towards the body
    // The floor sees the same contact from its side.
    auto seen = *std::find_if(groundLog.entries.rbegin(), groundLog.entries.rend(),
                              [](const ContactLog::Entry& e) { return e.what == "begin"; });
    EXPECT_EQ(seen.other, "capsule");
    EXPECT_NEAR(seen.relativeVelocity.y, -begin.relativeVelocity.y, 1e-4f);
    EXPECT_NEAR(seen.normal.y, -1, 1e-3f);
  }
}

TEST_F(PhysicsScene, ContactBeginsStaysAndEnds) {
  floor();
  GameObject& b = ball({0, 0.5f, 0});
  auto& log = b.addComponent<ContactLog>();
  steps(10);
  EXPECT_EQ(log.count("begin"), 1);
  EXPECT_GE(log.count("stay"), 8);
  EXPECT_EQ(log.count("end"), 0);
  b.transform().setPosition({0, 5, 0});
  steps(1);
  ASSERT_EQ(log.count("end"), 1);
  EXPECT_EQ(log.entries.back().what, "end");
  EXPECT_EQ(log.entries.back().other, "floor");
  const int stays = log.count("stay");
  steps(5);
  EXPECT_EQ(log.count("stay"), stays);
}

TEST_F(PhysicsScene, TriggersReportEnterStayExitAndDoNotPush) {
  GameObject& zone = box("zone", {0, 0, 0}, {4, 1, 4});
  zone.getComponent<Collider>()->setTrigger(true);
  auto& zoneLog = zone.addComponent<ContactLog>();
  GameObject& b = ball({0, 3, 0}, 0.25f);
  GameObject& twin = ball({10, 3, 0}, 0.25f);  // falls freely
  auto& log = b.addComponent<ContactLog>();
  steps(100);
  EXPECT_EQ(log.count("enter"), 1);
  EXPECT_GE(log.count("tstay"), 2);
  EXPECT_EQ(log.count("exit"), 1);
  EXPECT_EQ(log.count("begin"), 0);
  EXPECT_EQ(log.entries.front().other, "zone");
  EXPECT_EQ(zoneLog.count("enter"), 1);
  EXPECT_EQ(zoneLog.count("exit"), 1);
  EXPECT_EQ(zoneLog.entries.front().other, "ball");
  EXPECT_NEAR(b.transform().position().y, twin.transform().position().y, 1e-4f);
  EXPECT_NEAR(b.getComponent<Rigidbody>()->velocity().y, twin.getComponent<Rigidbody>()->velocity().y, 1e-4f);
}

TEST_F(PhysicsScene, CollisionMatrixStopsACollision) {
  GameObject& ground = floor();
  GameObject& rocket = ball({0, 2, 0}, 0.2f);
  rocket.setLayer(23);
  auto& log = rocket.addComponent<ContactLog>();
  GameObject& other = ball({5, 2, 0}, 0.2f);
  physics().setLayerCollision(23, 0, false);
  EXPECT_FALSE(physics().layersCollide(0, 23));
  EXPECT_EQ(physics().layerCollisionMask(23), ~1u);
  steps(60);
  EXPECT_LT(rocket.transform().position().y, -2);  // through the floor
  EXPECT_TRUE(log.entries.empty());
  EXPECT_NEAR(other.transform().position().y, 0.2f, 0.03f);  // layer 0 still lands
  // A change of the matrix, or of a layer, takes effect for the next step, also for a body that
  // rests on the floor.
  physics().setLayerCollision(23, 0, true);
  rocket.transform().setPosition({0, 0.2f, 0});
  steps(10);
  EXPECT_NEAR(rocket.transform().position().y, 0.2f, 0.03f);
  ground.setLayer(5);
  other.setLayer(5);
  physics().setLayerCollision(5, 5, false);
  steps(30);
  EXPECT_LT(other.transform().position().y, -0.5f);
  EXPECT_NEAR(rocket.transform().position().y, 0.2f, 0.03f);
}

TEST_F(PhysicsScene, SwitchingAColliderTakesEffectForTheNextStep) {
  GameObject& ground = floor();
  auto& groundCollider = *ground.getComponent<Collider>();
  GameObject& b = ball({0, 0.5f, 0});
  auto& log = b.addComponent<ContactLog>();
  steps(5);
  ASSERT_EQ(log.count("begin"), 1);
  // Made a trigger: the contact ends, the trigger overlap begins, the ball falls through.
  groundCollider.setTrigger(true);
  steps(1);
  EXPECT_EQ(log.count("end"), 1);
  EXPECT_EQ(log.count("enter"), 1);
  steps(20);
  EXPECT_LT(b.transform().position().y, 0.3f);
  // Solid again and the ball placed back: it rests. Disabled: it falls, and the contact ends.
  groundCollider.setTrigger(false);
  b.transform().setPosition({0, 0.5f, 0});
  b.getComponent<Rigidbody>()->setVelocity({});
  steps(10);
  EXPECT_NEAR(b.transform().position().y, 0.5f, 0.03f);
  EXPECT_EQ(log.count("begin"), 2);
  groundCollider.setEnabled(false);
  steps(1);
  EXPECT_EQ(log.count("end"), 2);
  steps(20);
  EXPECT_LT(b.transform().position().y, 0);
}

TEST_F(PhysicsScene, NotificationsReachTheBodysObjectForAChildCollider) {
  floor();
  GameObject& root = world.createObject("root");
  root.transform().setPosition({0, 3, 0});
  root.addComponent<Rigidbody>();
  auto& rootLog = root.addComponent<ContactLog>();
  GameObject& foot = box("foot", {0, 2.5f, 0}, {1, 1, 1});
  foot.transform().setParent(&root.transform());
  auto& footLog = foot.addComponent<ContactLog>();
  ASSERT_TRUE(stepUntil([&] { return rootLog.count("begin") > 0; }, 300));
  EXPECT_EQ(footLog.count("begin"), 1);
  steps(30);
  EXPECT_NEAR(foot.transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(root.transform().position().y, 1, 0.03f);
}

// Destroys its object on the first contact, as a rocket does on impact.
class Exploder : public Component {
 public:
  void onContactBegin(const Contact&) override { world().destroy(gameObject()); }
};

TEST_F(PhysicsScene, ObjectDestroyedByItsContactHandlerLeavesCleanly) {
  GameObject& ground = floor();
  auto& groundLog = ground.addComponent<ContactLog>();
  GameObject& rocket = ball({0, 2, 0}, 0.2f);
  rocket.addComponent<Exploder>();
  Ref<GameObject> ref(rocket);
  ASSERT_TRUE(stepUntil([&] { return !ref; }, 300));
  steps(2);
  EXPECT_EQ(physics().bodyCount(), 0u);
  EXPECT_EQ(groundLog.count("begin"), 1);
  EXPECT_EQ(groundLog.count("end"), 1);
  EXPECT_FALSE(physics().raycast({0, 5, 0}, Vec3::down(), 4.5f));
}

class Clickable : public Component {
 public:
  void onPointerDown() override { ++downs; }
  void onPointerUp() override { ++ups; }
  int downs = 0, ups = 0;
};

TEST_F(PhysicsScene, PointerPressAndReleaseOverAColliderMakeAClick) {
  GameObject& spawner = box("spawner", {0, 0, 5}, {1, 1, 1});
  auto& c = spawner.addComponent<Clickable>();
  const Vec3 eye{0, 0, 0};
  physics().pointerDown(eye, Vec3::forward());
  EXPECT_EQ(c.downs, 1);
  physics().pointerUp(eye, Vec3::forward());
  EXPECT_EQ(c.ups, 1);
  physics().pointerDown(eye, Vec3::forward());
  physics().pointerUp(eye, Vec3::back());  // released elsewhere: no click
  EXPECT_EQ(c.downs, 2);
  EXPECT_EQ(c.ups, 1);
  physics().pointerDown(eye, Vec3::back());  // pressed over nothing
  physics().pointerUp(eye, Vec3::forward());
  EXPECT_EQ(c.ups, 1);
  EXPECT_EQ(physics().pointerTarget(eye, Vec3::back()), nullptr);
}

}  // namespace
}  // namespace engine::test

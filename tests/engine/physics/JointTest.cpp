// Joints on the real simulation: a hinge that swings within its limits, a cone that holds a
// hanging body within its swing, joints that wait while both bodies are kinematic, bodies that
// come and go, and bad settings.

#include <cmath>

#include "Scene.h"
#include "engine/physics/Joint.h"

namespace engine::test {
namespace {

constexpr float kRadToDeg = 180.0f / 3.14159265f;

class JointScene : public PhysicsScene {
 protected:
  // A kinematic anchor block at `at` and a dynamic bar hanging to its right (+x), joined at the
  // anchor block's centre.
  template <class J>
  J& arm(Vec3 at, GameObject** barOut = nullptr, GameObject** anchorOut = nullptr) {
    GameObject& anchor = box("anchor", at, {0.2f, 0.2f, 0.2f});
    auto& fixed = anchor.addComponent<Rigidbody>();
    fixed.setKinematic(true);
    GameObject& bar = box("bar", at + Vec3{1, 0, 0}, {2, 0.1f, 0.1f});
    bar.addComponent<Rigidbody>().setMass(1);
    auto& j = bar.addComponent<J>();
    j.setConnectedBody(&fixed);
    j.setAnchor({-1, 0, 0});
    if (barOut) *barOut = &bar;
    if (anchorOut) *anchorOut = &anchor;
    return j;
  }
  // How far the bar's free end has dropped below the joint, as an angle in degrees.
  static float droop(const GameObject& bar, Vec3 joint) {
    const Vec3 tip = bar.transform().transformPoint({1, 0, 0}) - joint;
    return std::atan2(-tip.y, std::sqrt(tip.x * tip.x + tip.z * tip.z)) * kRadToDeg;
  }
};

TEST_F(JointScene, HingeSwingsDownToItsLimitAndStaysOnItsAnchor) {
  physics();
  struct Case {
    float lo, hi;
    float settle;  // degrees below the horizontal where the bar comes to rest
  } cases[] = {{-30, 30, 30}, {-60, 10, 60}, {-5, 70, 5}};
  float z = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limits " << c.lo << ".." << c.hi);
    const Vec3 at{0, 5, z += 3};
    GameObject* bar = nullptr;
    auto& hinge = arm<HingeJoint>(at, &bar);
    hinge.setAxis({0, 0, 1});
    // Swinging down turns the bar about +z by a negative angle.
    hinge.setLimits(c.lo, c.hi);
    steps(300);
    EXPECT_TRUE(hinge.isActing());
    EXPECT_NEAR(droop(*bar, at), c.settle, 4.0f);
    EXPECT_LT(distance(bar->transform().transformPoint({-1, 0, 0}), at), 0.05f) << "the bar stays on its anchor";
  }
}

TEST_F(JointScene, ConeHoldsAHangingBodyWithinItsSwing) {
  physics();
  struct Case {
    float swing;
    float settle;
  } cases[] = {{20, 20}, {45, 45}, {60, 60}};
  float z = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "swing " << c.swing);
    const Vec3 at{0, 5, z += 3};
    GameObject* bar = nullptr;
    auto& cone = arm<ConeTwistJoint>(at, &bar);
    cone.setAxis({1, 0, 0});
    cone.setLimits(c.swing, c.swing, 10);
    steps(300);
    EXPECT_NEAR(droop(*bar, at), c.settle, 5.0f);
    EXPECT_LT(distance(bar->transform().transformPoint({-1, 0, 0}), at), 0.05f);
  }
}

TEST_F(JointScene, JointWaitsWhileBothBodiesAreKinematicAndActsOnceOneIsLetGo) {
  physics();
  const Vec3 at{0, 5, 0};
  GameObject* bar = nullptr;
  auto& hinge = arm<HingeJoint>(at, &bar);
  hinge.setAxis({0, 0, 1});
  hinge.setLimits(-45, 45);
  auto& rb = *bar->getComponent<Rigidbody>();
  rb.setKinematic(true);
  steps(20);
  EXPECT_FALSE(hinge.isActing());
  EXPECT_NEAR(droop(*bar, at), 0, 0.01f) << "nothing moves";

  // The animation moves the kinematic bar somewhere else; once let go it swings back to the
  // joint and folds to its limit.
  bar->transform().setPosition(at + Vec3{1, 0.3f, 0});
  rb.setKinematic(false);
  steps(300);
  EXPECT_TRUE(hinge.isActing());
  EXPECT_NEAR(droop(*bar, at), 45, 4.0f);
  EXPECT_LT(distance(bar->transform().transformPoint({-1, 0, 0}), at), 0.05f);

  rb.setKinematic(true);
  EXPECT_FALSE(hinge.isActing());
}

TEST_F(JointScene, WithoutAConnectedBodyTheJointHoldsToTheWorld) {
  physics();
  GameObject& bar = box("bar", {1, 5, 0}, {2, 0.1f, 0.1f});
  bar.addComponent<Rigidbody>();
  auto& hinge = bar.addComponent<HingeJoint>();
  hinge.setAnchor({-1, 0, 0});
  hinge.setAxis({0, 0, 1});
  hinge.setLimits(-20, 20);
  steps(300);
  EXPECT_NEAR(droop(bar, {0, 5, 0}), 20, 4.0f);
}

TEST_F(JointScene, BodiesThatLeaveTakeTheirJointOutWithoutPinningToTheWorld) {
  physics();
  const Vec3 at{0, 5, 0};
  GameObject* bar = nullptr;
  GameObject* anchor = nullptr;
  auto& hinge = arm<HingeJoint>(at, &bar, &anchor);
  hinge.setAxis({0, 0, 1});
  steps(5);
  ASSERT_TRUE(hinge.isActing());

  // The connected body switched off: the bar falls free, and comes back on its joint.
  anchor->getComponent<Rigidbody>()->setEnabled(false);
  EXPECT_FALSE(hinge.isActing());
  anchor->getComponent<Rigidbody>()->setEnabled(true);
  EXPECT_TRUE(hinge.isActing());

  // The joint switched off and on.
  hinge.setEnabled(false);
  EXPECT_FALSE(hinge.isActing());
  hinge.setEnabled(true);
  EXPECT_TRUE(hinge.isActing());

  // The connected body destroyed: the bar falls instead of hanging from where it was.
  world.destroy(*anchor);
  steps(60);
  EXPECT_FALSE(hinge.isActing());
  EXPECT_LT(bar->transform().position().y, 3.0f);

  // The joint's own body destroyed with the joint: nothing is left behind.
  world.destroy(*bar);
  steps(2);
  EXPECT_EQ(physics().bodyCount(), 0u);
}

TEST_F(JointScene, BadSettingsAreIgnoredOrKeptInRange) {
  physics();
  GameObject& o = world.createObject("o");
  auto& hinge = o.addComponent<HingeJoint>();
  hinge.setAxis({0, 0, 0});
  EXPECT_EQ(hinge.axis(), (Vec3{1, 0, 0}));
  hinge.setAxis({NAN, 0, 1});
  EXPECT_EQ(hinge.axis(), (Vec3{1, 0, 0}));
  hinge.setAxis({0, 0, 5});
  EXPECT_EQ(hinge.axis(), (Vec3{0, 0, 1}));
  hinge.setAnchor({INFINITY, 0, 0});
  EXPECT_EQ(hinge.anchor(), (Vec3{}));
  hinge.setLimits(400, -400);
  EXPECT_EQ(hinge.minAngle(), -180);
  EXPECT_EQ(hinge.maxAngle(), 180);
  hinge.setLimits(NAN, 30);
  EXPECT_EQ(hinge.minAngle(), 0);
  EXPECT_EQ(hinge.maxAngle(), 30);

  auto& cone = o.addComponent<ConeTwistJoint>();
  cone.setLimits(-10, 500, NAN);
  EXPECT_EQ(cone.swingSpan1(), 0);
  EXPECT_EQ(cone.swingSpan2(), 180);
  EXPECT_EQ(cone.twistSpan(), 0);
  // No body on the object: the joints wait without harm.
  steps(3);
  EXPECT_FALSE(hinge.isActing());
  EXPECT_FALSE(cone.isActing());
}

// A copied hierarchy gets its own joint between its own bodies.
TEST_F(JointScene, CopiedRagdollJoinsItsOwnBodies) {
  physics();
  GameObject& root = world.createObject("root");
  root.transform().setPosition({0, 5, 0});
  GameObject& anchor = box("anchor", {0, 5, 0}, {0.2f, 0.2f, 0.2f});
  anchor.transform().setParent(&root.transform());
  anchor.addComponent<Rigidbody>().setKinematic(true);
  GameObject& bar = box("bar", {1, 5, 0}, {2, 0.1f, 0.1f});
  bar.transform().setParent(&root.transform());
  bar.addComponent<Rigidbody>();
  auto& hinge = bar.addComponent<HingeJoint>();
  hinge.setConnectedBody(anchor.getComponent<Rigidbody>());
  hinge.setAnchor({-1, 0, 0});
  hinge.setAxis({0, 0, 1});
  hinge.setLimits(-30, 30);
  GameObject& copy = world.instantiate(root, {10, 5, 0}, Quat::identity());
  auto* copiedHinge = copy.getComponentInChildren<HingeJoint>();
  ASSERT_NE(copiedHinge, nullptr);
  EXPECT_EQ(copiedHinge->connectedBody(), copy.transform().find("anchor")->gameObject().getComponent<Rigidbody>());
  steps(300);
  GameObject& copiedBar = copy.transform().find("bar")->gameObject();
  EXPECT_NEAR(droop(copiedBar, {10, 5, 0}), 30, 4.0f);
  EXPECT_NEAR(droop(bar, {0, 5, 0}), 30, 4.0f);
}

}  // namespace
}  // namespace engine::test

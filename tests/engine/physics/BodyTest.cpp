// Bodies on the real simulation: falling, resting, forces, drag, kinematic motion, teleports,
// sleep, continuous detection, removal, bad input.

#include "Scene.h"

namespace engine::test {
namespace {

// Tolerance for values that follow from plain arithmetic on the step. Checks of a body resting on
// a contact use about 0.03 instead, because the solver settles there only approximately.
constexpr float kTol = 1e-4f;

// The capsule's bottom starts 2 units above the floor, so free fall takes about 0.64 s, or 32
// steps of 0.02 s. The 100 steps before the height is watched therefore cover the landing and the
// settling.
TEST_F(PhysicsScene, BodyFallsAndRestsOnTheFloorWithoutBouncing) {
  floor();
  GameObject& b = capsule({0, 3, 0});
  auto* rb = b.getComponent<Rigidbody>();
  steps(10);
  EXPECT_LT(b.transform().position().y, 3.0f);
  EXPECT_LT(rb->velocity().y, -1.0f);
  steps(90);
  // Starts below any reachable height, so the first sample replaces it. Keeping the peak of 100
  // steps exposes a small hop that the final position alone would miss.
  float highest = -1e9f;
  for (int i = 0; i < 100; ++i) {
    steps(1);
    highest = std::max(highest, b.transform().position().y);
  }
  EXPECT_NEAR(b.transform().position().y, 1.0f, 0.03f);  // half the capsule's height
  EXPECT_LT(highest - 1.0f, 0.03f);
  EXPECT_NEAR(rb->velocity().y, 0, 0.05f);
}

// Impulse and Force are divided by the mass; VelocityChange and Acceleration are not. With mass
// 10, an impulse of 4 gives 0.4 at once, while a force of 50 gives 50 / 10 * 0.02 = 0.1 after one
// step.
TEST_F(PhysicsScene, ForceModesForTwoMasses) {
  physics().setGravity({0, 0, 0});
  struct Case {
    ForceMode mode;
    float mass;
    Vec3 push;
    bool atOnce;        // the velocity changes inside the call
    float expectedVx;   // after the call, and (for the spread modes) after one step
  } cases[] = {
      {ForceMode::Impulse, 1, {4, 0, 0}, true, 4},
      {ForceMode::Impulse, 10, {4, 0, 0}, true, 0.4f},
      {ForceMode::VelocityChange, 1, {4, 0, 0}, true, 4},
      {ForceMode::VelocityChange, 10, {4, 0, 0}, true, 4},
      {ForceMode::Force, 1, {50, 0, 0}, false, 50 * kStep},
      {ForceMode::Force, 10, {50, 0, 0}, false, 5 * kStep},
      {ForceMode::Acceleration, 1, {50, 0, 0}, false, 50 * kStep},
      {ForceMode::Acceleration, 10, {50, 0, 0}, false, 50 * kStep},
  };
  float z = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " mass " << c.mass);
    // Balls of earlier cases stay in the world, so each new one is placed 3 units further along z.
    // With radius 0.5 that leaves a gap of 2, and no contact can disturb the measured velocity.
    auto& rb = *ball({0, 10, z += 3}, 0.5f, c.mass).getComponent<Rigidbody>();
    rb.addForce(c.push, c.mode);
    // For the spread modes the velocity must still be 0 here: the push is stored and applied by
    // the next step.
    EXPECT_NEAR(rb.velocity().x, c.atOnce ? c.expectedVx : 0, kTol);
    steps(1);
    EXPECT_NEAR(rb.velocity().x, c.expectedVx, kTol);
    steps(1);  // a force lasts one step; the velocity then stays
    EXPECT_NEAR(rb.velocity().x, c.expectedVx, kTol);
  }
}

// Checks v / (1 + drag * step). Drag 50 is the telling case: the divisor is 2, so 10 becomes 5
// after one step and 10 / 1024, about 0.01, after ten. A factor of 1 - drag * step would be 0
// there and stop the body dead.
TEST_F(PhysicsScene, DragDividesTheVelocityEachStep) {
  physics().setGravity({0, 0, 0});
  const float drags[] = {0, 1, 5, 50};
  float z = 0;
  for (float drag : drags) {
    SCOPED_TRACE(drag);
    auto& rb = *ball({0, 10, z += 3}).getComponent<Rigidbody>();
    rb.setDrag(drag);
    rb.setVelocity({10, 0, 0});
    steps(1);
    EXPECT_NEAR(rb.velocity().x, 10 / (1 + drag * kStep), kTol);
    steps(9);
    EXPECT_NEAR(rb.velocity().x, 10 / std::pow(1 + drag * kStep, 10.0f), 1e-3f);
    EXPECT_GT(rb.velocity().x, 0);  // slowed, never stopped or reversed
  }
}

// With mass 10 the impulse adds 0.35 per step and drag divides by 1.1, so the speed settles where
// v = (v + 0.35) / 1.1, at 3.5. Floor friction lowers that, hence the wide range of 2 to 4.
TEST_F(PhysicsScene, DragFiveSlowsAWalkingBodyWithoutStoppingIt) {
  floor();
  auto& rb = *capsule({0, 1, 0}).getComponent<Rigidbody>();
  steps(10);
  rb.setDrag(5);
  for (int i = 0; i < 100; ++i) {
    rb.addForce({3.5f, 0, 0}, ForceMode::Impulse);  // a walk impulse each step
    steps(1);
  }
  const float walking = rb.velocity().x;
  EXPECT_GT(walking, 2.0f);
  EXPECT_LT(walking, 4.0f);
  steps(10);  // no more pushes: drag and friction bring it down
  // Drag alone leaves 1 / 1.1^10, about 0.39 of the speed, after ten steps; friction can only take
  // more.
  EXPECT_LT(rb.velocity().x, walking * 0.6f);
}

// The capsule helper freezes rotation by default, so only the second body is changed. Both start
// at the same point of the slope, 4 units apart in z, which makes the freeze the one difference
// between them.
TEST_F(PhysicsScene, FrozenRotationKeepsACapsuleUprightOnARamp) {
  GameObject& ramp = box("ramp", {0, 0, 0}, {10, 0.5f, 10});
  ramp.transform().setEulerAngles({0, 0, 30});
  GameObject& frozen = capsule({-1, 3, -2});
  GameObject& free = capsule({-1, 3, 2});
  free.getComponent<Rigidbody>()->setFreezeRotation(false);
  steps(100);
  EXPECT_LT(angle(frozen.transform().rotation(), Quat::identity()), 0.01f);
  EXPECT_GT(angle(free.transform().rotation(), Quat::identity()), 10.0f);  // what freezing prevents
}

TEST_F(PhysicsScene, KinematicBodyFollowsItsTransformAndPushes) {
  floor();
  GameObject& pusher = box("pusher", {-3, 1, 0}, {1, 2, 4});
  auto& prb = pusher.addComponent<Rigidbody>();
  prb.setKinematic(true);
  GameObject& b = ball({0, 0.5f, 0});
  steps(20);
  EXPECT_NEAR(pusher.transform().position().y, 1, kTol);  // no gravity on a kinematic body
  // 50 moves of 0.05 take the pusher from -3 to -0.5 and its front face from -2.5 to 0. The face
  // meets the ball's near side at -0.5 after 40 moves, and the last ten push the ball's centre
  // towards 0.5.
  for (int i = 0; i < 50; ++i) {
    pusher.transform().translate({0.05f, 0, 0}, Space::World);
    steps(1);
  }
  EXPECT_NEAR(pusher.transform().position().x, -0.5f, kTol);
  EXPECT_GT(b.transform().position().x, 0.4f);
  // A jump places the body at rest: what stands there is not struck at the jump's speed.
  GameObject& bystander = ball({10, 0.5f, 0.5f});
  pusher.transform().setPosition({10, 1, -10});
  steps(10);
  // The pusher is 4 deep, so its face lands at z = 0.3 while the ball's near side is at 0. Read as
  // motion, 8.3 units in one step would be 415 units/s; the limit of 3 below allows just for
  // pushing the overlap apart.
  pusher.transform().setPosition({10, 1, -1.7f});  // 8 units towards it, overlapping it a little
  steps(5);
  EXPECT_LT(length(bystander.getComponent<Rigidbody>()->velocity()), 3.0f);
  // Queries see the kinematic body where its transform is, before any step.
  pusher.transform().setPosition({10, 1, 0});
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({10, 5, 0}, Vec3::down(), hit));
  EXPECT_EQ(hit.object.get(), &pusher);
}

TEST_F(PhysicsScene, SettingADynamicTransformTeleportsAndKeepsTheVelocity) {
  physics().setGravity({0, 0, 0});
  GameObject& b = ball({0, 0, 0});
  auto& rb = *b.getComponent<Rigidbody>();
  rb.setVelocity({1, 0, 0});
  steps(1);
  EXPECT_NEAR(b.transform().position().x, 0.02f, kTol);
  b.transform().setPosition({0, 50, 0});
  steps(1);
  // The step after the teleport starts from x = 0 and adds 1 * 0.02. Had the simulation kept its
  // own x, this would be 0.04.
  EXPECT_NEAR(b.transform().position().x, 0.02f, kTol);
  EXPECT_NEAR(b.transform().position().y, 50, kTol);
  EXPECT_NEAR(rb.velocity().x, 1, kTol);
}

// The child's own transform is never set after the parent moves, so its world pose changes solely
// through the hierarchy. The ray at z = 10 is cast before a step and would miss a child still held
// at z = 0.
TEST_F(PhysicsScene, MovingAParentMovesKinematicChildren) {
  GameObject& parent = world.createObject("rig");
  GameObject& child = box("limb", {0, 0, 0}, {1, 1, 1});
  child.transform().setParent(&parent.transform());
  child.transform().setLocalPosition({2, 0, 0});
  child.addComponent<Rigidbody>().setKinematic(true);
  steps(1);
  parent.transform().setPosition({0, 0, 10});
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({2, 5, 10}, Vec3::down(), hit));
  EXPECT_EQ(hit.object.get(), &child);
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  // Stepping must not write the earlier pose back over the one inherited from the parent.
  steps(5);
  EXPECT_NEAR(child.transform().position().z, 10, kTol);
}

// Both balls are created at the origin, but the limb is moved 2 units aside before the first step,
// so they never push each other apart.
TEST_F(PhysicsScene, DynamicChildrenOfATeleportedBodyMoveWithIt) {
  physics().setGravity({0, 0, 0});
  GameObject& root = ball({0, 0, 0});
  GameObject& limb = ball({0, 0, 0});
  limb.transform().setParent(&root.transform());
  limb.transform().setLocalPosition({2, 0, 0});
  limb.getComponent<Rigidbody>()->setVelocity({0, 1, 0});
  // The root's own motion does not carry its dynamic child along ...
  root.getComponent<Rigidbody>()->setVelocity({0, 0, 5});
  steps(10);
  EXPECT_NEAR(root.transform().position().z, 1, kTol);
  EXPECT_NEAR(limb.transform().position().z, 0, kTol);
  EXPECT_NEAR(limb.transform().position().y, 0.2f, kTol);
  // ... but a teleport of the root takes the child along, pose relative to the root and
  // velocity kept.
  root.transform().setPosition({100, 0, 0});
  steps(1);
  // Before the teleport the root was at z = 1 and the limb at (2, 0.2, 0). The offset in x is 2,
  // which gives 102, and the limb's own velocity then adds 0.02 to its height.
  EXPECT_NEAR(limb.transform().position().x, 102, kTol);
  EXPECT_NEAR(limb.transform().position().y, 0.22f, kTol);
  EXPECT_NEAR(limb.getComponent<Rigidbody>()->velocity().y, 1, kTol);
}

TEST_F(PhysicsScene, SwitchingKinematicHoldsOrReleasesABody) {
  floor();
  GameObject& limb = ball({0, 3, 0});
  auto& rb = *limb.getComponent<Rigidbody>();
  rb.setKinematic(true);
  steps(20);
  EXPECT_NEAR(limb.transform().position().y, 3, 1e-4f);
  rb.setVelocity({0, 5, 0});  // ignored while kinematic
  rb.addForce({0, 5, 0}, ForceMode::Impulse);
  steps(1);
  EXPECT_NEAR(limb.transform().position().y, 3, 1e-4f);
  rb.setKinematic(false);  // a ragdoll let go: falls from rest
  // Neither the velocity nor the impulse given while kinematic may be saved up and released here.
  EXPECT_EQ(rb.velocity(), Vec3{});
  // Ten steps of falling from rest cover about 0.2 units, enough to pass 2.9 from a height of 3.
  steps(10);
  EXPECT_LT(limb.transform().position().y, 2.9f);
  rb.setKinematic(true);  // caught again mid-fall: stays where it is
  const float caught = limb.transform().position().y;
  steps(10);
  EXPECT_NEAR(limb.transform().position().y, caught, 1e-4f);
}

// Colliders are switched off, resized and destroyed under live bodies. The rays cast straight
// after a switch, with no step between, check that queries follow at once.
TEST_F(PhysicsScene, BodiesLosingAndRegainingTheirCollidersStaySound) {
  floor();
  GameObject& player = capsule({0, 1, 0});
  auto& rb = *player.getComponent<Rigidbody>();
  auto& main = *player.getComponent<CapsuleCollider>();
  steps(20);
  // A death: the main collider off, the body held; then the revive.
  main.setEnabled(false);
  // Without a collider the body would drop through the floor; being kinematic holds it at its
  // height until the revive.
  rb.setKinematic(true);
  EXPECT_FALSE(physics().raycast({0, 1, -5}, Vec3::forward(), 10));
  steps(5);
  EXPECT_NEAR(player.transform().position().y, 1, 0.03f);
  main.setEnabled(true);
  rb.setKinematic(false);
  EXPECT_TRUE(physics().raycast({0, 1, -5}, Vec3::forward(), 10));
  steps(20);
  EXPECT_NEAR(player.transform().position().y, 1, 0.03f);

  // A body of two pieces loses one, then the other.
  GameObject& cart = world.createObject("cart");
  cart.transform().setPosition({5, 0.5f, 0});
  cart.addComponent<Rigidbody>();
  // The boxes have no Rigidbody of their own, so once parented they become parts of the cart's
  // body.
  GameObject& left = box("left", {4.5f, 0.5f, 0}, {1, 1, 1});
  GameObject& right = box("right", {5.5f, 0.5f, 0}, {1, 1, 1});
  left.transform().setParent(&cart.transform());
  right.transform().setParent(&cart.transform());
  steps(10);
  // Destruction takes effect at the end of the frame, so the resize on the next line happens while
  // the left piece still exists.
  world.destroy(left);
  right.getComponent<BoxCollider>()->setSize({1, 1, 2});
  steps(1);
  RaycastHit hit;
  // The length of 4.5 ends the ray at y = 0.5, above the floor, so a hit can come only from a
  // piece of the cart, whose top is at 1.
  EXPECT_FALSE(physics().raycast({4.5f, 5, 0}, Vec3::down(), hit, 4.5f));
  ASSERT_TRUE(physics().raycast({5.5f, 5, 0}, Vec3::down(), hit, 4.5f));
  // A hit on a child collider names the object that owns the body, not the child.
  EXPECT_EQ(hit.object.get(), &cart);
  right.getComponent<BoxCollider>()->setEnabled(false);
  rb.setMass(3);
  EXPECT_FALSE(physics().raycast({5.5f, 5, 0}, Vec3::down(), hit, 4.5f));
  steps(10);
  EXPECT_LT(cart.transform().position().y, 0.4f);  // nothing left to stand on
}

// Drag is changed before copying, so finding 2 on the copy shows that the live value was taken
// over rather than the helper's default. The two stand 5 units apart and must land independently.
TEST_F(PhysicsScene, LiveCopyOfABodySimulatesOnItsOwn) {
  floor();
  GameObject& original = capsule({0, 3, 0});
  original.getComponent<Rigidbody>()->setDrag(2);
  GameObject& copy = world.instantiate(original, {5, 6, 0}, Quat::identity());
  steps(1);
  // The floor has a collider but no Rigidbody and is not counted.
  EXPECT_EQ(physics().bodyCount(), 2u);
  auto& rb = *copy.getComponent<Rigidbody>();
  EXPECT_EQ(rb.drag(), 2);
  EXPECT_EQ(rb.mass(), 10);
  EXPECT_TRUE(rb.freezesRotation(0) && rb.freezesRotation(1) && rb.freezesRotation(2));
  EXPECT_EQ(copy.getComponent<CapsuleCollider>()->radius(), 0.35f);
  steps(150);
  EXPECT_NEAR(original.transform().position().y, 1, 0.03f);
  EXPECT_NEAR(copy.transform().position().y, 1, 0.03f);
  EXPECT_NEAR(copy.transform().position().x, 5, 1e-3f);
}

// Each wake action must work inside the call, before a step runs, and the body must still be awake
// after one step.
TEST_F(PhysicsScene, SleepingBodyWakesWhenPushedGivenAVelocityWokenOrHit) {
  floor();
  struct Case {
    const char* what;
    std::function<void(Rigidbody&)> wake;
  } cases[] = {
      {"force", [](Rigidbody& rb) { rb.addForce({0, 10, 0}); }},
      {"impulse", [](Rigidbody& rb) { rb.addForce({0, 1, 0}, ForceMode::Impulse); }},
      {"velocity", [](Rigidbody& rb) { rb.setVelocity({1, 0, 0}); }},
      {"wake", [](Rigidbody& rb) { rb.wakeUp(); }},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& rb = *ball({x += 3, 0.5f, 0}).getComponent<Rigidbody>();
    steps(5);
    rb.sleep();
    EXPECT_TRUE(rb.isSleeping());
    steps(5);
    EXPECT_TRUE(rb.isSleeping());
    c.wake(rb);
    EXPECT_FALSE(rb.isSleeping());
    steps(1);
    EXPECT_FALSE(rb.isSleeping());
  }
  auto& target = *ball({-5, 0.5f, 0}).getComponent<Rigidbody>();
  steps(5);
  target.sleep();
  ball({-5, 3, 0});  // dropped on it
  // The dropped ball has 1.5 units to fall, about 28 steps. After 3 it is still in the air, so the
  // target sleeping on shows that a new body nearby does not wake it; the hit does.
  steps(3);
  EXPECT_TRUE(target.isSleeping());
  ASSERT_TRUE(stepUntil([&] { return !target.isSleeping(); }, 100));
  // A body left alone falls asleep by itself.
  ASSERT_TRUE(stepUntil([&] { return target.isSleeping(); }, 500));
}

TEST_F(PhysicsScene, ContinuousDetectionStopsAFastSmallBodyAtAThinWall) {
  physics().setGravity({0, 0, 0});
  // Fires a ball at a wall spanning x = 4.95 to 5.05 and returns its x after 5 steps. In discrete
  // mode the ball is tested at 0, 6, 12 and so on, never inside the wall. Walls reach 2 units
  // either side of their z, so shots 10 apart do not meet.
  auto shoot = [&](CollisionDetection mode, float z) {
    GameObject& b = ball({0, 0, z}, 0.05f);
    box("wall", {5, 0, z}, {0.1f, 4, 4});
    auto& rb = *b.getComponent<Rigidbody>();
    rb.setCollisionDetection(mode);
    rb.setVelocity({300, 0, 0});  // 6 units a step
    steps(5);
    return b.transform().position().x;
  };
  EXPECT_GT(shoot(CollisionDetection::Discrete, 10), 6);  // tunnels: what the sweep prevents
  EXPECT_LT(shoot(CollisionDetection::Continuous, 20), 5);
  EXPECT_LT(shoot(CollisionDetection::ContinuousDynamic, 30), 5);
}

// The balls are stacked, touching from the start, so destroying the lower one tests both the
// counts and the upper one's contact. The floor accounts for the one collider more than bodies.
TEST_F(PhysicsScene, DestroyedObjectsLeaveTheSimulation) {
  floor();
  GameObject& b = ball({0, 0.5f, 0});
  GameObject& other = ball({0, 1.5f, 0});
  auto& log = other.addComponent<ContactLog>();
  steps(10);
  EXPECT_EQ(physics().bodyCount(), 2u);
  EXPECT_EQ(physics().colliderCount(), 3u);
  EXPECT_GE(log.count("begin"), 1);
  world.destroy(b);
  steps(1);  // destroyed at the end of this frame
  EXPECT_EQ(physics().bodyCount(), 1u);
  EXPECT_EQ(physics().colliderCount(), 2u);
  steps(1);
  ASSERT_NE(log.first("end"), nullptr);  // the survivor hears that the contact ended
  EXPECT_EQ(log.first("end")->other, "");  // ... with an absent other side
  steps(50);
  EXPECT_NEAR(other.transform().position().y, 0.5f, 0.03f);  // fell onto the floor
  // The log is a component of this object, so it must not be read after this point.
  world.destroy(other);
  steps(2);
  EXPECT_EQ(physics().bodyCount(), 0u);
}

TEST_F(PhysicsScene, BadBodyInputIsIgnored) {
  physics().setGravity({0, 0, 0});
  GameObject& b = ball({0, 0, 0});
  auto& rb = *b.getComponent<Rigidbody>();
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  // A valid velocity comes first, so the rejected calls must leave 1 in place; after 5 steps the
  // ball is at 5 * 0.02 = 0.1.
  rb.setVelocity({1, 0, 0});
  rb.setVelocity({nan, 0, 0});
  rb.addForce({inf, 0, 0}, ForceMode::Impulse);
  rb.addForce({0, nan, 0}, ForceMode::Force);
  rb.setMass(0);
  rb.setMass(-1);
  rb.setMass(nan);
  rb.setDrag(nan);
  rb.setDrag(-3);  // clamped to 0
  physics().setGravity({nan, 0, 0});
  b.transform().setPosition({nan, 0, 0});
  steps(5);
  EXPECT_EQ(rb.mass(), 1);
  EXPECT_EQ(rb.drag(), 0);
  EXPECT_EQ(physics().gravity(), Vec3{});
  EXPECT_NEAR(rb.velocity().x, 1, kTol);
  EXPECT_NEAR(b.transform().position().x, 0.1f, kTol);
  EXPECT_TRUE(isFinite(b.transform().position()));
  // Finite pushes that overflow: the body is put back at rest, its neighbour is unharmed.
  GameObject& near = ball({1.5f, 0, 0});
  near.getComponent<Rigidbody>()->setVelocity({0, 1, 0});
  // 3e38 still fits in a float, whose largest value is about 3.4e38, so it passes a check for
  // finite input. The sum with the next push does not fit.
  rb.setVelocity({3e38f, 0, 0});
  rb.addForce({3e38f, 0, 0}, ForceMode::VelocityChange);
  steps(3);
  EXPECT_TRUE(isFinite(b.transform().position()));
  EXPECT_TRUE(isFinite(rb.velocity()));
  // Three steps at speed 1 give 0.06: the neighbour moved as if nothing had happened beside it.
  EXPECT_NEAR(near.transform().position().y, 0.06f, kTol);
  RaycastHit hit;
  EXPECT_TRUE(physics().raycast({1.5f, 5, 0}, Vec3::down(), hit));
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

TEST(PhysicsWorlds, EachWorldHasItsOwnSimulationAndMatrix) {
  World a, b;
  // Builds the same falling ball in either world, so a difference between them can come only from
  // which world was stepped or configured.
  auto drop = [](World& w) -> GameObject& {
    WorldScope scope(w);
    GameObject& o = w.createObject("ball");
    o.transform().setPosition({0, 5, 0});
    o.addComponent<SphereCollider>();
    o.addComponent<Rigidbody>();
    return o;
  };
  GameObject& ballA = drop(a);
  GameObject& ballB = drop(b);
  PhysicsWorld::of(a).setLayerCollision(0, 0, false);
  for (int i = 0; i < 10; ++i) a.step(kStep);
  EXPECT_LT(ballA.transform().position().y, 5);
  // Exact comparison is right here, since no step has touched the value.
  EXPECT_EQ(ballB.transform().position().y, 5);  // b was not stepped
  EXPECT_FALSE(PhysicsWorld::of(a).layersCollide(0, 0));
  EXPECT_TRUE(PhysicsWorld::of(b).layersCollide(0, 0));
  EXPECT_EQ(&PhysicsWorld::of(a), a.system<PhysicsWorld>());
  // A ray in one world never sees the other's objects.
  WorldScope scope(b);
  RaycastHit hit;
  ASSERT_TRUE(PhysicsWorld::of(b).raycast({0, 10, 0}, Vec3::down(), hit));
  EXPECT_EQ(hit.object.get(), &ballB);
  // Puts a's ball where b has nothing, so a hit at x = 3 in b could only come from the other
  // world.
  ballA.transform().setPosition({3, 0, 0});
  EXPECT_FALSE(PhysicsWorld::of(b).raycast({3, 10, 0}, Vec3::down(), hit));
}

}  // namespace
}  // namespace engine::test

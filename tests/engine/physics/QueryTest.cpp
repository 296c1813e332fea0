// Ray, sphere and all-hits casts: distances, masks, triggers, starts inside, hit objects.

#include "Scene.h"

namespace engine::test {
namespace {

TEST_F(PhysicsScene, RaycastReportsTheFirstHitWithPointNormalAndObjects) {
  floor();
  // A depth of 1 centred on z = 5 puts the front face at 4.5, which is the distance and the
  // point.z expected below.
  GameObject& near = box("near", {0, 1, 5}, {2, 2, 1});
  box("far", {0, 1, 10}, {2, 2, 1});
  RaycastHit hit;
  // The direction has length 2, yet the distance expected is 4.5: distances count world units, not
  // multiples of the direction passed in.
  ASSERT_TRUE(physics().raycast({0, 1, 0}, {0, 0, 2}, hit));  // any direction length
  EXPECT_EQ(hit.object.get(), &near);
  EXPECT_EQ(hit.collider.get(), near.getComponent<Collider>());
  // box() adds a collider without a Rigidbody, so the hit carries an object and a collider but a
  // null body.
  EXPECT_EQ(hit.rigidbody.get(), nullptr);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
  // A segment: hits what lies between its ends only.
  ASSERT_TRUE(physics().linecast({0, 1, 0}, {0, 1, 4.6f}, hit));
  EXPECT_EQ(hit.object.get(), &near);
  // This segment ends 0.1 short of the face at 4.5; the one above ended 0.1 past it.
  EXPECT_FALSE(physics().linecast({0, 1, 0}, {0, 1, 4.4f}, hit));
  // Both ends coincide, which leaves no direction to cast along; the answer is a miss.
  EXPECT_FALSE(physics().linecast({0, 1, 0}, {0, 1, 0}, hit));
}

TEST_F(PhysicsScene, CastDistancesAtATableOfLengths) {
  box("wall", {0, 0, 10.5f}, {4, 4, 1});  // front face at z = 10
  // The lengths bracket both thresholds by 0.01: 9.49 and 9.51 around the sphere's 9.5, 9.99 and
  // 10.01 around the ray's 10. Between the two, only the sphere reaches the wall.
  struct Case {
    float length;
    bool rayHits;
    bool sphereHits;  // a sphere of radius 0.5 reaches the face 0.5 earlier
  } cases[] = {
      {9.0f, false, false},  {9.49f, false, false}, {9.51f, false, true},
      {9.99f, false, true},  {10.01f, true, true},  {kUnlimited, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    RaycastHit hit;
    EXPECT_EQ(physics().raycast({0, 0, 0}, Vec3::forward(), hit, c.length), c.rayHits);
    if (c.rayHits) {
      EXPECT_NEAR(hit.distance, 10, 1e-3f);
    }
    EXPECT_EQ(physics().sphereCast({0, 0, 0}, 0.5f, Vec3::forward(), hit, c.length), c.sphereHits);
    if (c.sphereHits) {
      // The distance is how far the sphere's centre travels, 10 - 0.5 = 9.5, while the point lies
      // on the wall's face at z = 10.
      EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
      EXPECT_NEAR(hit.point.z, 10, 1e-3f);
      EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    }
  }
}

TEST_F(PhysicsScene, RaysStartingJustOutsideAShapeStillHitIt) {
  // A particle or a shot that starts a hair above the ground must not pass through it.
  floor();                                   // top face at y = 0
  box("wall", {0, 1, 10.5f}, {4, 4, 1});     // front face at z = 10
  for (float gap : {0.0005f, 0.002f, 0.005f, 0.01f, 0.03f}) {
    SCOPED_TRACE(gap);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({1.3f, gap, 0.7f}, {0, -1, 0}, hit, 1));
    EXPECT_EQ(hit.object->name(), "floor");
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    // The segment drops by 0.2, more than the largest gap of 0.03, so it crosses y = 0 in every
    // round.
    EXPECT_TRUE(physics().linecast({1.3f, gap, 0.7f}, {1.4f, gap - 0.2f, 0.7f}, hit));
    // The same gaps again, now in front of an upright face, so the rule is checked along z as well
    // as y.
    ASSERT_TRUE(physics().raycast({0.5f, 1, 10 - gap}, Vec3::forward(), hit, 1));
    EXPECT_EQ(hit.object->name(), "wall");
    EXPECT_NEAR(hit.point.z, 10, 1e-3f);
  }
}

TEST_F(PhysicsScene, RaycastAllReportsEachColliderOnceNearestFirst) {
  floor();
  // Created in the order 9, 3, 6, so a result in creation order would fail the checks below.
  for (float z : {9.0f, 3.0f, 6.0f}) box("b" + std::to_string(static_cast<int>(z)), {0, 1, z}, {1, 1, 1});
  auto hits = physics().raycastAll({0, 1, 0}, Vec3::forward());
  // The ray runs at y = 1, above the floor's top face at 0, so the floor is not a fourth hit.
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].object->name(), "b3");
  EXPECT_EQ(hits[1].object->name(), "b6");
  EXPECT_EQ(hits[2].object->name(), "b9");
  EXPECT_NEAR(hits[2].distance, 8.5f, 1e-3f);
  // The front faces lie at 2.5, 5.5 and 8.5; a length of 7 reaches the first two.
  EXPECT_EQ(physics().raycastAll({0, 1, 0}, Vec3::forward(), 7).size(), 2u);
}

TEST_F(PhysicsScene, LayerMaskStopsACast) {
  GameObject& a = box("a", {0, 0, 3}, {1, 1, 1});
  GameObject& b = box("b", {0, 0, 6}, {1, 1, 1});
  a.setLayer(9);
  b.setLayer(23);
  RaycastHit hit;
  struct Case {
    // Bit n stands for layer n. Clearing bit 9 makes the cast pass through a and report b behind
    // it; 1u selects layer 0, where neither box is, and 0 selects nothing.
    std::uint32_t mask;
    const char* expected;
  } cases[] = {{kAllLayers, "a"}, {~(1u << 9), "b"}, {1u << 23, "b"}, {1u, nullptr}, {0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const bool got = physics().raycast({0, 0, 0}, Vec3::forward(), hit, kUnlimited, c.mask);
    EXPECT_EQ(got, c.expected != nullptr);
    if (got) {
      EXPECT_EQ(hit.object->name(), c.expected);
    }
    // The sphere and the all-hits cast are compared with the ray's own result, so the three kinds
    // of cast must agree on each mask.
    EXPECT_EQ(physics().sphereCast({0, 0, 0}, 0.2f, Vec3::forward(), hit, kUnlimited, c.mask), got);
    EXPECT_EQ(physics().raycastAll({0, 0, 0}, Vec3::forward(), kUnlimited, c.mask).empty(), !got);
  }
}

TEST_F(PhysicsScene, TriggersAreHitByDefaultUnlessTheQueryOrWorldSaysOtherwise) {
  box("zone", {0, 0, 3}, {1, 1, 1}).getComponent<Collider>()->setTrigger(true);
  box("wall", {0, 0, 6}, {1, 1, 1});
  RaycastHit hit;
  // Gives the name of the nearest hit, or an empty string on a miss. It writes to the shared
  // `hit`, so each call may replace the previous result.
  auto first = [&](QueryTriggers q) {
    return physics().raycast({0, 0, 0}, Vec3::forward(), hit, kUnlimited, kAllLayers, q) ? hit.object->name() : "";
  };
  EXPECT_EQ(first(QueryTriggers::UseDefault), "zone");
  EXPECT_EQ(first(QueryTriggers::Ignore), "wall");
  EXPECT_EQ(first(QueryTriggers::Collide), "zone");
  ASSERT_TRUE(physics().sphereCast({0, 0, 0}, 0.3f, Vec3::forward(), hit, kUnlimited, kAllLayers,
                                   QueryTriggers::Ignore));
  EXPECT_EQ(hit.object->name(), "wall");
  // The world setting decides for UseDefault alone: that query now passes through the zone, while
  // an explicit Collide still stops at it.
  physics().setQueriesHitTriggers(false);
  EXPECT_EQ(first(QueryTriggers::UseDefault), "wall");
  EXPECT_EQ(first(QueryTriggers::Collide), "zone");
}

TEST_F(PhysicsScene, CastsFromInsideACapsuleSeePastIt) {
  floor();
  GameObject& player = capsule({0, 1, 0});
  box("wall", {0, 1, 5}, {4, 2, 1});
  steps(5);
  // The capsule reaches 1 above its centre and its straight part ends at 0.65, so an eye 0.6 up,
  // on the axis, is inside the shape.
  const Vec3 eye = player.transform().position() + Vec3{0, 0.6f, 0};
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast(eye, Vec3::forward(), hit));
  EXPECT_EQ(hit.object->name(), "wall");
  for (auto& h : physics().raycastAll(eye, Vec3::forward())) EXPECT_NE(h.object.get(), &player);
  // The ground check: a sphere from the body's centre down finds the floor, not the capsule.
  ASSERT_TRUE(physics().sphereCast(player.transform().position(), 0.315f, Vec3::down(), hit, 2 * 0.5f - 0.35f + 0.2f));
  EXPECT_EQ(hit.object->name(), "floor");
  EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
  // The centre rests about 1 above the floor, so a sphere of radius 0.315 travels 0.685 before it
  // touches. The cast length is 1 - 0.35 + 0.2 = 0.85, which leaves 0.165 to spare. The radius is
  // below the capsule's 0.35, so the sphere starts wholly inside it.
  EXPECT_NEAR(hit.distance, 1 - 0.315f, 0.03f);
  // From outside, the capsule is hit.
  ASSERT_TRUE(physics().raycast({0, 1, -5}, Vec3::forward(), hit));
  EXPECT_EQ(hit.object.get(), &player);
  EXPECT_EQ(hit.rigidbody.get(), player.getComponent<Rigidbody>());
}

TEST_F(PhysicsScene, HitObjectIsTheBodysObjectElseTheCollidersOwn) {
  physics().setGravity({0, 0, 0});
  GameObject& body = world.createObject("body");
  body.addComponent<Rigidbody>();
  GameObject& part = box("part", {0, 0, 5}, {1, 1, 1});
  part.transform().setParent(&body.transform());
  GameObject& loose = box("loose", {3, 0, 5}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 0, 0}, Vec3::forward(), hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "part");
  // The part has no Rigidbody of its own but its parent has one, so the object reported is the
  // parent, while the collider still leads to the part.
  EXPECT_EQ(hit.object.get(), &body);
  EXPECT_EQ(part.getComponent<Collider>()->attachedRigidbody(), body.getComponent<Rigidbody>());
  ASSERT_TRUE(physics().raycast({3, 0, 0}, Vec3::forward(), hit));
  EXPECT_EQ(hit.object.get(), &loose);
  EXPECT_EQ(physics().pointerTarget({0, 0, 0}, Vec3::forward()), &part);  // the collider's object
}

TEST_F(PhysicsScene, TriggerOnAChildMovesWithItsBodyAndNeverTouchesIt) {
  floor();
  GameObject& player = capsule({0, 3, 0});
  auto& log = player.addComponent<ContactLog>();
  GameObject& limb = world.createObject("limb");
  limb.transform().setParent(&player.transform(), false);
  limb.transform().setLocalPosition({0, 0.5f, 0});
  // A layer of its own lets the ray below single out the limb. At y = 1.5 the capsule around it
  // has radius 0.35 against the limb's 0.3, so without the mask the capsule would be met first.
  limb.setLayer(9);
  limb.addComponent<SphereCollider>(0.3f).setTrigger(true);
  steps(100);
  EXPECT_NEAR(player.transform().position().y, 1, 0.03f);
  // The limb overlaps the capsule during the whole fall, so one notification between shapes of the
  // same body would show up here.
  EXPECT_EQ(log.count("enter"), 0);  // its own limb is no trigger for the body
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 1.5f, -5}, Vec3::forward(), hit, kUnlimited, 1u << 9));
  EXPECT_EQ(hit.collider->gameObject().name(), "limb");
  EXPECT_EQ(hit.object.get(), &player);
  // The limb's centre is at z = 0, so from z = -5 the ray meets its surface after 5 - 0.3 = 4.7.
  EXPECT_NEAR(hit.distance, 4.7f, 0.05f);
}

// No step runs anywhere in this test: each query has to see the change made just before it,
// without waiting for the simulation to advance.
TEST_F(PhysicsScene, SwitchingColliderFlagsTakesEffectForTheNextQuery) {
  GameObject& a = box("a", {0, 0, 3}, {1, 1, 1});
  auto& col = *a.getComponent<BoxCollider>();
  RaycastHit hit;
  col.setEnabled(false);
  EXPECT_FALSE(physics().raycast({0, 0, 0}, Vec3::forward(), hit));
  col.setEnabled(true);
  EXPECT_TRUE(physics().raycast({0, 0, 0}, Vec3::forward(), hit));
  col.setTrigger(true);
  EXPECT_FALSE(physics().raycast({0, 0, 0}, Vec3::forward(), hit, kUnlimited, kAllLayers, QueryTriggers::Ignore));
  col.setTrigger(false);
  col.setSize({1, 1, 3});
  ASSERT_TRUE(physics().raycast({0, 0, 0}, Vec3::forward(), hit));
  // A depth of 3 around z = 3 moves the front face to 1.5. The size is kept, so after the move to
  // z = 8 the face is at 6.5.
  EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
  a.setActive(false);
  EXPECT_FALSE(physics().raycast({0, 0, 0}, Vec3::forward(), hit));
  a.setActive(true);
  a.transform().setPosition({0, 0, 8});  // moved since the last step
  ASSERT_TRUE(physics().raycast({0, 0, 0}, Vec3::forward(), hit));
  EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
}

TEST_F(PhysicsScene, MeshColliderIsHitOnItsTriangles) {
  GameObject& level = world.createObject("level");
  auto& mesh = level.addComponent<MeshCollider>();
  // A ramp: a quad rising from y = 0 at z = 0 to y = 2 at z = 4.
  ASSERT_TRUE(mesh.setMesh({{-2, 0, 0}, {2, 0, 0}, {2, 2, 4}, {-2, 2, 4}}, {0, 1, 2, 0, 2, 3}));
  EXPECT_FALSE(mesh.setMesh({{0, 0, 0}}, {0, 0, 1}));  // index out of range: refused
  EXPECT_FALSE(mesh.setMesh({{0, 0, 0}}, {0, 0}));     // not whole triangles
  // A refused mesh leaves the earlier one in place: the ramp's two triangles still have their six
  // indices.
  EXPECT_EQ(mesh.indices().size(), 6u);
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 10, 2}, Vec3::down(), hit));
  // The ramp rises 2 over a run of 4, so at z = 2 it is 1 high. Its upward normal has y = 4 /
  // sqrt(20), about 0.89; a normal facing down would fail the next check.
  EXPECT_NEAR(hit.point.y, 1, 1e-3f);
  EXPECT_GT(hit.normal.y, 0.8f);
  ASSERT_TRUE(physics().sphereCast({0, 10, 2}, 0.25f, Vec3::down(), hit));
  EXPECT_EQ(hit.object.get(), &level);
  // Scaling the object scales its triangles too, with no new setMesh: the height at z = 2 doubles
  // from 1 to 2.
  level.transform().setLocalScale({1, 2, 1});
  ASSERT_TRUE(physics().raycast({0, 10, 2}, Vec3::down(), hit));
  EXPECT_NEAR(hit.point.y, 2, 1e-3f);
  // Replaced at run time by a flat square, on which a body lands and rests.
  level.transform().setLocalScale({1, 1, 1});
  ASSERT_TRUE(mesh.setMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 1, 2, 0, 2, 3}));
  GameObject& b = ball({0, 6, 1});
  steps(150);
  EXPECT_NEAR(b.transform().position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsScene, BadCastInputGivesNoHitAndBadSizesAreIgnoredOrClamped) {
  GameObject& wall = box("wall", {0, 0, 5}, {4, 4, 1});
  const float nan = std::nanf("");
  RaycastHit hit;
  struct Case {
    const char* what;
    Vec3 origin, direction;
    float length;
    bool hits;
  } cases[] = {
      {"zero direction", {0, 0, 0}, {0, 0, 0}, 10, false},
      {"nan direction", {0, 0, 0}, {nan, 0, 1}, 10, false},
      {"nan origin", {nan, 0, 0}, {0, 0, 1}, 10, false},
      {"nan length", {0, 0, 0}, {0, 0, 1}, nan, false},
      {"negative length", {0, 0, 0}, {0, 0, 1}, -5, false},
      {"zero length", {0, 0, 0}, {0, 0, 1}, 0, false},
      {"infinite length", {0, 0, 0}, {0, 0, 1}, kUnlimited, true},
      {"beyond the longest cast", {0, 0, -2 * kMaxCastLength}, {0, 0, 1}, kUnlimited, false},
  };
  // Each row goes through all three kinds of cast. The last one starts two longest casts behind
  // the origin, so even kUnlimited falls short of the wall: it reaches no further than
  // kMaxCastLength.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(physics().raycast(c.origin, c.direction, hit, c.length), c.hits);
    EXPECT_EQ(physics().sphereCast(c.origin, 0.1f, c.direction, hit, c.length), c.hits);
    EXPECT_EQ(physics().raycastAll(c.origin, c.direction, c.length).size(), c.hits ? 1u : 0u);
  }
  // A negative or NaN radius gives no hit, whereas 0 is valid and meets the wall's face at 5 - 0.5
  // = 4.5, as a ray does.
  EXPECT_FALSE(physics().sphereCast({0, 0, 0}, -1, Vec3::forward(), hit));
  EXPECT_FALSE(physics().sphereCast({0, 0, 0}, nan, Vec3::forward(), hit));
  ASSERT_TRUE(physics().sphereCast({0, 0, 0}, 0, Vec3::forward(), hit));  // radius 0: a ray
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

  // From here on the name `box` means this collider and hides the fixture's box() helper.
  auto& box = *wall.getComponent<BoxCollider>();
  box.setSize({-1, 4, 1});
  box.setSize({nan, 4, 1});
  // One bad component rejects the whole size, so the valid 4 and 1 passed beside it change nothing
  // either.
  EXPECT_EQ(box.size(), (Vec3{4, 4, 1}));  // ignored
  box.setSize({4, 4, 0});                  // a sliver, still hit
  ASSERT_TRUE(physics().raycast({0, 0, 0}, Vec3::forward(), hit));
  EXPECT_NEAR(hit.distance, 5, 1e-3f);
  auto& cap = world.createObject("cap").addComponent<CapsuleCollider>();
  cap.setRadius(-1);
  cap.setHeight(nan);
  // The capsule was added without arguments, so these are its default sizes, untouched by the two
  // bad calls.
  EXPECT_EQ(cap.radius(), 0.5f);
  EXPECT_EQ(cap.height(), 2.0f);
  // `hit` still holds the cast against the sliver: a collider with almost no thickness must give a
  // finite point and normal too.
  EXPECT_TRUE(isFinite(hit.point) && isFinite(hit.normal));
}

}  // namespace
}  // namespace engine::test

// Renderers and their materials, cameras, primitives and the render phase.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/math/Quat.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/LineRenderer.h"
#include "engine/media/render/Primitives.h"
#include "engine/media/render/RenderSystem.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/render/WorldText.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

// Renderers made by the helper point at one red material, so a change to it shows through each of
// them unless a renderer has taken its own copy.
class RenderTest : public testing::Test {
 protected:
  World world;
  WorldScope scope{world};
  std::shared_ptr<Material> skin = std::make_shared<Material>("Skin", Color::red());

  Renderer& renderer(const char* name) {
    auto& r = world.createObject(name).addComponent<Renderer>();
    r.setSharedMaterial(skin);
    return r;
  }
};

TEST_F(RenderTest, OwnMaterialCopyLeavesSharedUsersAlone) {
  struct Case {
    const char* what;
    bool viaOwnCopy;
    Color sharedAfter;  // what the other renderer and the asset show afterwards
  };
  const Case cases[] = {
      {"shared material changed", false, Color::blue()},
      {"own copy changed", true, Color::red()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case leaves the common material blue, so each case starts by setting it back to
    // red.
    skin->setColor(Color::red());
    Renderer& a = renderer("a");
    Renderer& b = renderer("b");
    // Calling material() gives the renderer a private copy, while dereferencing sharedMaterial()
    // reaches the common one.
    Material& m = c.viaOwnCopy ? a.material() : *a.sharedMaterial();
    m.setColor(Color::blue());
    // Blue in both cases, because once a renderer owns a copy its sharedMaterial() returns that
    // copy. The copy also keeps the name.
    EXPECT_EQ(a.sharedMaterial()->color(), Color::blue());
    EXPECT_EQ(b.sharedMaterial()->color(), c.sharedAfter);
    EXPECT_EQ(skin->color(), c.sharedAfter);
    EXPECT_EQ(a.ownsMaterial(), c.viaOwnCopy);
    EXPECT_EQ(a.sharedMaterial()->name(), "Skin");
  }
}

TEST_F(RenderTest, OwnCopyIsMadeOnceAndEndsWhenASharedMaterialIsSet) {
  Renderer& a = renderer("a");
  Material* first = &a.material();
  // A second call has to return the same copy, or settings made through the first would be lost.
  EXPECT_EQ(&a.material(), first);
  std::shared_ptr<Material> firstCopy = a.sharedMaterial();  // kept alive so addresses differ
  auto tex = std::make_shared<Texture>(4, 4);
  a.material().setMainTexture(tex);
  EXPECT_EQ(skin->mainTexture(), nullptr);

  // Setting a shared material drops the owned copy. The texture put on the old copy is therefore
  // gone from the next one, which is made from the untouched skin.
  a.setSharedMaterial(skin);
  EXPECT_FALSE(a.ownsMaterial());
  EXPECT_NE(&a.material(), firstCopy.get());  // a fresh copy of the shared one
  EXPECT_EQ(a.material().mainTexture(), nullptr);

  // A renderer that was given no material still answers material(), with one named Default.
  auto& bare = world.createObject("bare").addComponent<Renderer>();
  EXPECT_EQ(bare.material().name(), "Default");
}

TEST_F(RenderTest, CopiedObjectsGetTheirOwnMaterialCopies) {
  // A template whose renderer already owns a copy: each instance must still get its own.
  Renderer& original = renderer("decal");
  original.material().setColor(Color::green());
  GameObject& copy1 = world.instantiate(original.gameObject());
  GameObject& copy2 = world.instantiate(original.gameObject());
  auto* r1 = copy1.getComponent<Renderer>();
  auto* r2 = copy2.getComponent<Renderer>();
  r1->material().setMainTexture(std::make_shared<Texture>(1, 1));
  EXPECT_EQ(r2->material().mainTexture(), nullptr);
  EXPECT_EQ(original.material().mainTexture(), nullptr);
  // Green shows that an instance copies the template's own material and not the red one it came
  // from.
  EXPECT_EQ(r1->material().color(), Color::green());
}

TEST_F(RenderTest, RenderPhaseDrawsOnlyVisibleRenderersAndTexts) {
  auto& system = world.addSystem<RenderSystem>();
  // The cast is unchecked, so it holds only while a newly added RenderSystem starts out with the
  // headless backend.
  auto& backend = static_cast<HeadlessRenderBackend&>(system.backend());
  Renderer& shown = renderer("shown");
  Renderer& disabled = renderer("disabled");
  Renderer& hidden = renderer("hidden");
  disabled.setEnabled(false);
  hidden.gameObject().setActive(false);
  auto& line = world.createObject("line").addComponent<LineRenderer>();
  auto& label = world.createObject("label").addComponent<WorldText>();
  label.setText("<b>60</b> / 61");

  world.step(1.0f / 60);
  ASSERT_EQ(backend.frames(), 1);
  // Drawn names come in creation order and leave out the disabled renderer and the one on an
  // inactive object. The text is listed apart from the draws, with its markup tags unchanged.
  std::vector<std::string> names;
  for (auto& d : backend.lastDraws()) names.push_back(d.object);
  EXPECT_EQ(names, (std::vector<std::string>{"shown", "line"}));
  EXPECT_EQ(backend.lastTexts(), (std::vector<std::string>{"<b>60</b> / 61"}));

  shown.setEnabled(false);
  line.setEnabled(false);
  disabled.setEnabled(true);
  world.step(1.0f / 60);
  // One draw after the second step shows that the list is replaced each frame and not appended to.
  // The hidden object is still inactive.
  ASSERT_EQ(backend.lastDraws().size(), 1u);
  EXPECT_EQ(backend.lastDraws()[0].object, "disabled");
  EXPECT_EQ(backend.lastDraws()[0].color, Color::red());
}

TEST_F(RenderTest, LineRendererIgnoresBadPoints) {
  auto& line = world.createObject("graph").addComponent<LineRenderer>();
  // Three points allow indices 0 to 2, so 3 and -1 are refused. A refused call returns false, and
  // reading outside the range gives a zero vector.
  line.setPositionCount(3);
  EXPECT_TRUE(line.setPosition(2, {1, 2, 3}));
  EXPECT_FALSE(line.setPosition(3, {1, 1, 1}));
  EXPECT_FALSE(line.setPosition(-1, {1, 1, 1}));
  EXPECT_FALSE(line.setPosition(0, {NAN, 0, 0}));
  EXPECT_EQ(line.position(2), (Vec3{1, 2, 3}));
  EXPECT_EQ(line.position(7), Vec3{});
  // A negative count is taken as zero.
  line.setPositionCount(-5);
  EXPECT_EQ(line.positionCount(), 0);
}

TEST_F(RenderTest, MainCameraIsTheFirstEnabledTaggedCamera) {
  EXPECT_EQ(Camera::main(world), nullptr);
  auto& untagged = world.createObject("view").addComponent<Camera>();
  // A camera without the tag does not become the main one, even when it is the only camera.
  EXPECT_EQ(Camera::main(world), nullptr);
  GameObject& a = world.createObject("a");
  a.setTag("MainCamera");
  auto& ca = a.addComponent<Camera>();
  GameObject& b = world.createObject("b");
  b.setTag("MainCamera");
  auto& cb = b.addComponent<Camera>();
  EXPECT_EQ(Camera::main(world), &ca);
  // The role passes to the next tagged camera when the first is disabled, and to none once b is
  // inactive too. Enabling the first again gives it back its place.
  ca.setEnabled(false);
  EXPECT_EQ(Camera::main(world), &cb);
  b.setActive(false);
  EXPECT_EQ(Camera::main(world), nullptr);
  ca.setEnabled(true);
  EXPECT_EQ(Camera::main(world), &ca);
  world.destroy(a);
  // The check follows a step, by whose end the destroyed object's camera must be gone. The list of
  // cameras then holds just the untagged one, since b is still inactive.
  world.step(0.01f);
  EXPECT_EQ(Camera::main(world), nullptr);
  EXPECT_EQ(Camera::all(world), (std::vector<Camera*>{&untagged}));
}

TEST_F(RenderTest, FieldOfViewIsKeptInRange) {
  auto& cam = world.createObject("cam").addComponent<Camera>();
  EXPECT_EQ(cam.fieldOfView(), 60.0f);
  cam.setFieldOfView(35);
  EXPECT_EQ(cam.fieldOfView(), 35.0f);
  // NaN keeps the previous value, while a number out of range is clamped: 500 becomes 179 and -3
  // becomes something above zero.
  cam.setFieldOfView(NAN);
  EXPECT_EQ(cam.fieldOfView(), 35.0f);
  cam.setFieldOfView(500);
  EXPECT_EQ(cam.fieldOfView(), 179.0f);
  cam.setFieldOfView(-3);
  EXPECT_GT(cam.fieldOfView(), 0.0f);
}

TEST_F(RenderTest, ScreenPointRaysRoundTripThroughTheCamera) {
  // A fixed size gives the pixel positions below their meaning: (400, 300) is the centre and y =
  // 600 the top edge.
  screen(world) = {800, 600};
  GameObject& o = world.createObject("cam");
  o.transform().setPosition({1, 2, 3});
  o.transform().setRotation(fromEuler(10, 30, 0));
  auto& cam = o.addComponent<Camera>();
  cam.setFieldOfView(70);

  // The centre looks straight ahead from the near plane.
  Ray centre = cam.screenPointToRay({400, 300});
  Vec3 fwd = o.transform().forward();
  EXPECT_NEAR(dot(centre.direction, fwd), 1.0f, 1e-5f);
  EXPECT_NEAR(distance(centre.origin, o.transform().position() + fwd * cam.nearClip), 0.0f, 1e-5f);

  // The top edge is half the field of view above the axis.
  Ray top = cam.screenPointToRay({400, 600});
  // The field of view is vertical, so 70 degrees leave 35 on either side of the axis.
  EXPECT_NEAR(angle(top.direction, fwd), 35.0f, 1e-3f);

  // Two opposite corners, a point inside and one off the screen. The last must come back
  // unchanged, so neither conversion may clamp to the screen.
  const Vec2 points[] = {{0, 0}, {800, 600}, {123, 456}, {-50, 700}};
  for (Vec2 p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    Ray r = cam.screenPointToRay(p);
    EXPECT_NEAR(length(r.direction), 1.0f, 1e-5f);
    // Takes a point 20 units along the ray and projects it back to the starting pixel. A positive
    // z means that it lies in front of the camera.
    Vec3 back = cam.worldToScreenPoint(r.point(20));
    EXPECT_NEAR(back.x, p.x, 1e-2f);
    EXPECT_NEAR(back.y, p.y, 1e-2f);
    EXPECT_GT(back.z, 0.0f);
  }
}

TEST_F(RenderTest, PrimitivesCarryRendererAndColliderOfTheirShape) {
  struct Case {
    PrimitiveType type;
    const char* name;
    Vec3 size;
    Vec3 rayFrom;  // a ray straight down onto the shape hits its top at y = top
    float top;
  };
  // Rays go off centre where the shape has a flat top: 0.4 is inside the cube's half width of 0.5,
  // and 4.5 inside the plane's 5. Sphere and capsule are hit at their highest point, 0.5 and 1.0
  // for heights of 1 and 2.
  const Case cases[] = {
      {PrimitiveType::Cube, "Cube", {1, 1, 1}, {0.4f, 5, 0.4f}, 0.5f},
      {PrimitiveType::Sphere, "Sphere", {1, 1, 1}, {0, 5, 0}, 0.5f},
      {PrimitiveType::Capsule, "Capsule", {1, 2, 1}, {0, 5, 0}, 1.0f},
      {PrimitiveType::Plane, "Plane", {10, 0, 10}, {4.5f, 5, -4.5f}, 0.0f},
  };
  float x = 0;  // each shape stands apart from the others
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& o = createPrimitive(world, c.type);
    EXPECT_EQ(o.name(), c.name);
    auto* r = o.getComponent<Renderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh()->name, c.name);
    EXPECT_EQ(r->mesh()->size, c.size);
    EXPECT_EQ(r->sharedMaterial(), defaultMaterial(world));
    EXPECT_TRUE(r->created());
    ASSERT_NE(o.getComponent<Collider>(), nullptr);
    // Earlier shapes stay in the world, so each moves 30 further along, to 30, 60, 90 and 120.
    // That is well beyond the plane's width of 10.
    x += 30;
    o.transform().setPosition({x, 0, 0});

    RaycastHit hit;
    // There is no world step between the move and the query, so the raycast must see the new
    // position by itself. The ray starts at y = 5 and is 10 long, which reaches well below each
    // top.
    ASSERT_TRUE(PhysicsWorld::of(world).raycast(c.rayFrom + Vec3{x, 0, 0}, {0, -1, 0}, hit, 10));
    EXPECT_EQ(hit.object.get(), &o);
    EXPECT_NEAR(hit.point.y, c.top, 1e-3f);
  }
}

}  // namespace
}  // namespace engine

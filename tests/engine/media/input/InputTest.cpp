/*
 * Exercises a world's Input by feeding it device events or script entries, stepping the world one
 * frame, and reading keys, axes and pointer callbacks back. Events show up in the frame that
 * follows them, so the order is feed, frame(), then check. One fixture works on plain keyboard,
 * mouse, script and colliders. A second adds an active on-screen rig, whose touch controls and
 * gamepads take over from keyboard and mouse. Where a press lands is decided first by a UI picker
 * the test installs, then by a ray into the physics world.
 */
#include "engine/media/input/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/input/TouchControls.h"
#include "engine/media/render/Camera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

// A tenth of a second per frame keeps scripted times easy to match: frame n ends at about n * 0.1.
constexpr float kDt = 0.1f;

class InputTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, and both scope and input are built from world,
  // so world has to stay declared first.
  InputTest() : scope(world), input(Input::of(world)) {}
  void frame() { world.step(kDt); }

  World world;
  WorldScope scope;
  Input& input;
};

// Opposite keys cancel and two keys for the same direction do not add up: A with LeftArrow gives
// -1, not -2. DownArrow with W shows that cancelling also works across the two key sets.
TEST_F(InputTest, KeyAxesAreMinusOneZeroOrOne) {
  struct Case {
    std::vector<KeyCode> held;
    float horizontal, vertical;
  };
  const std::vector<Case> cases = {
      {{}, 0, 0},
      {{KeyCode::A}, -1, 0},
      {{KeyCode::D}, 1, 0},
      {{KeyCode::LeftArrow}, -1, 0},
      {{KeyCode::RightArrow}, 1, 0},
      {{KeyCode::A, KeyCode::D}, 0, 0},
      {{KeyCode::A, KeyCode::LeftArrow}, -1, 0},
      {{KeyCode::W}, 0, 1},
      {{KeyCode::S}, 0, -1},
      {{KeyCode::UpArrow, KeyCode::RightArrow}, 1, 1},
      {{KeyCode::DownArrow, KeyCode::W}, 0, 0},
  };
  for (const Case& c : cases) {
    for (KeyCode k : c.held) input.keyDown(k);
    frame();
    // The case index comes from pointer subtraction, which works because c is a reference into the
    // vector's contiguous storage. Looping by value would break it.
    EXPECT_EQ(input.getAxis("Horizontal"), c.horizontal) << "case " << (&c - cases.data());
    EXPECT_EQ(input.getAxis("Vertical"), c.vertical) << "case " << (&c - cases.data());
    // The release needs a frame of its own, or this case's keys would still count in the next one.
    for (KeyCode k : c.held) input.keyUp(k);
    frame();
  }
}

// getKeyDown and getKeyUp hold for the one frame in which the change is seen, while getKey follows
// the held state.
TEST_F(InputTest, KeyEdgesLastOneFrame) {
  input.keyDown(KeyCode::Space);
  frame();
  EXPECT_TRUE(input.getKey(KeyCode::Space));
  EXPECT_TRUE(input.getKeyDown(KeyCode::Space));
  frame();
  EXPECT_TRUE(input.getKey(KeyCode::Space));
  EXPECT_FALSE(input.getKeyDown(KeyCode::Space));
  input.keyUp(KeyCode::Space);
  frame();
  EXPECT_FALSE(input.getKey(KeyCode::Space));
  EXPECT_TRUE(input.getKeyUp(KeyCode::Space));
  // A tap between two polls still shows both edges.
  input.keyDown(KeyCode::R);
  input.keyUp(KeyCode::R);
  frame();
  EXPECT_TRUE(input.getKeyDown(KeyCode::R));
  EXPECT_TRUE(input.getKeyUp(KeyCode::R));
  // Both edges are reported for the tap, yet the key does not count as held, because the release
  // came last.
  EXPECT_FALSE(input.getKey(KeyCode::R));
}

TEST_F(InputTest, MouseAxesAreThisFramesMovementAtATenthPerPixel) {
  input.mouseMove({10, -5});
  // An absolute move adds the difference from the current position. The pointer is at (10, -5)
  // after the relative move, so this adds (2, 0). The frame's total is (12, -5) pixels, or (1.2,
  // -0.5) on the axes.
  input.mouseMoveTo({12, -5});
  frame();
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 1.2f);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), -0.5f);
  // With no new movement the axes fall back to zero, so they carry a change per frame and not a
  // position.
  frame();
  EXPECT_EQ(input.getAxis("Mouse X"), 0);
  EXPECT_EQ(input.getAxis("Mouse Y"), 0);
}

TEST_F(InputTest, ScriptedSourceDrivesKeysAndAxesOverFrames) {
  // Frames end at game times 0.1, 0.2, ...
  input.script().press(KeyCode::Space, 0.2);             // a tap
  input.script().press(KeyCode::LeftShift, 0.3, 0.2);    // held from 0.3 to 0.5
  // A scripted axis keeps its value until a later entry replaces it: 0.5 is read in frames 2 and
  // 3, then 0 from frame 4.
  input.script().setAxis("Horizontal", 0.5f, 0.2);
  input.script().setAxis("Horizontal", 0, 0.4);
  struct Expect {
    bool spaceDown, spaceUp, shift, shiftDown, shiftUp;
    float horizontal;
  };
  // Space has no hold time, so it is down in frame 2 and up in frame 3. LeftShift starts at 0.3
  // and lasts 0.2, so its down edge is in frame 3 and its up edge in frame 5.
  const std::vector<Expect> frames = {
      {false, false, false, false, false, 0},    // 0.1
      {true, false, false, false, false, 0.5f},  // 0.2
      {false, true, true, true, false, 0.5f},    // 0.3
      {false, false, true, false, false, 0},     // 0.4
      {false, false, false, false, true, 0},     // 0.5
      {false, false, false, false, false, 0},    // 0.6
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frame();
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const Expect& e = frames[i];
    EXPECT_EQ(input.getKeyDown(KeyCode::Space), e.spaceDown);
    EXPECT_EQ(input.getKeyUp(KeyCode::Space), e.spaceUp);
    EXPECT_EQ(input.getKey(KeyCode::LeftShift), e.shift);
    EXPECT_EQ(input.getKeyDown(KeyCode::LeftShift), e.shiftDown);
    EXPECT_EQ(input.getKeyUp(KeyCode::LeftShift), e.shiftUp);
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), e.horizontal);
  }
  EXPECT_TRUE(input.script().idle());
}

TEST_F(InputTest, ScriptedKeysFeedTheKeyAxes) {
  // Start time 0 makes the hold count in the very first frame. Scripted keys must reach the axes
  // just as device keys do, so D alone gives 1.
  input.script().hold(KeyCode::D, 0);
  frame();
  EXPECT_EQ(input.getAxis("Horizontal"), 1);
}

// A rig with on-screen controls; the "UI" picks whichever control the test points at.
class RigTest : public InputTest {
 protected:
  RigTest() : rigObject(world.createObject("rig")), rig(rigObject.addComponent<InputRig>()) {
    // The picker ignores the position and reads target at the moment of the pick, so a test must
    // set target before the frame that handles the press. A null target means no UI is under the
    // pointer.
    input.setUiPicker([this](Vec2) { return target; });
  }
  GameObject& control(const char* name) { return world.createObject(name, &rigObject.transform()); }
  // Press and release go in together, before a frame runs, so the caller has to step once to see
  // the result. The target stays set afterwards.
  void tap(GameObject& o, Vec2 at = {50, 50}) {
    target = &o;
    input.pointerDown(0, at);
    input.pointerUp(0, at);
  }

  GameObject& rigObject;
  InputRig& rig;
  GameObject* target = nullptr;
};

TEST_F(RigTest, ActiveRigReplacesKeyboardAndMouse) {
  input.keyDown(KeyCode::W);
  input.mouseMove({30, 0});
  frame();
  EXPECT_FALSE(input.getKey(KeyCode::W));
  EXPECT_EQ(input.getAxis("Vertical"), 0);
  EXPECT_EQ(input.getAxis("Mouse X"), 0);
  input.script().hold(KeyCode::E, 0);  // a bot's keys count whichever devices answer
  frame();
  EXPECT_TRUE(input.getKey(KeyCode::E));
  // W was never released. Once the rig is inactive it reads as held without a new keyDown, so key
  // state has to be tracked even while the rig hides it.
  rigObject.setActive(false);
  frame();
  EXPECT_FALSE(input.rigActive());
  EXPECT_TRUE(input.getKey(KeyCode::W));
  EXPECT_EQ(input.getAxis("Vertical"), 1);
}

TEST_F(RigTest, ToggleSwitchedOffFromCodeReleasesItsKey) {
  auto& crouch = control("crouch").addComponent<TouchToggle>();
  crouch.key = KeyCode::LeftControl;
  tap(crouch.gameObject());
  frame();
  EXPECT_TRUE(crouch.isOn());
  EXPECT_TRUE(input.getKey(KeyCode::LeftControl));
  EXPECT_TRUE(input.getKeyDown(KeyCode::LeftControl));
  // The finger is long gone, but the key stays held because the toggle latches it.
  frame();
  EXPECT_TRUE(input.getKey(KeyCode::LeftControl));

  crouch.setToggleState(false, true);  // what the movement controller does when forced up
  frame();
  EXPECT_FALSE(crouch.isOn());
  EXPECT_FALSE(input.getKey(KeyCode::LeftControl));
  EXPECT_TRUE(input.getKeyUp(KeyCode::LeftControl));

  // Without the switch only the toggle's own state changes.
  tap(crouch.gameObject());
  frame();
  // The second argument decides whether the rig's switch follows. With false the toggle reads off
  // while its key stays held.
  crouch.setToggleState(false, false);
  frame();
  EXPECT_FALSE(crouch.isOn());
  EXPECT_TRUE(input.getKey(KeyCode::LeftControl));
}

TEST_F(RigTest, KeysOutsideTheCodesAreIgnoredBySwitches) {
  // These are the two marker values at the ends of the enum and a number outside it. Setting a
  // switch for them must leave it reading off.
  const KeyCode bad[] = {KeyCode::None, KeyCode::Count, static_cast<KeyCode>(250)};
  for (KeyCode k : bad) {
    rig.setSwitch(k, true);
    EXPECT_FALSE(rig.switchOn(k));
  }
  auto& button = control("odd").addComponent<TouchButton>();
  button.key = static_cast<KeyCode>(200);
  tap(button.gameObject());
  frame();
  EXPECT_FALSE(rig.switchOn(button.key));
}

// A toggle changes only when press and release both land on it. Here the press hits, but the
// picker returns nothing for the release, so the toggle stays off.
TEST_F(RigTest, ToggleIgnoresAReleaseAwayFromIt) {
  auto& toggle = control("toggle").addComponent<TouchToggle>();
  toggle.key = KeyCode::Q;
  target = &toggle.gameObject();
  input.pointerDown(0, {10, 10});
  frame();
  target = nullptr;
  input.pointerUp(0, {500, 500});
  frame();
  EXPECT_FALSE(toggle.isOn());
}

TEST_F(RigTest, ButtonHoldsItsKeyWhilePressed) {
  auto& fire = control("fire").addComponent<TouchButton>();
  fire.key = KeyCode::E;
  target = &fire.gameObject();
  // A pointer id other than 0 shows that the button follows whichever finger pressed it.
  input.pointerDown(3, {10, 10});
  frame();
  EXPECT_TRUE(input.getKeyDown(KeyCode::E));
  frame();
  EXPECT_TRUE(input.getKey(KeyCode::E));
  input.pointerUp(3, {10, 10});
  frame();
  EXPECT_FALSE(input.getKey(KeyCode::E));
  EXPECT_TRUE(input.getKeyUp(KeyCode::E));
}

TEST_F(RigTest, JoystickAndTrackPadGiveTheAxes) {
  auto& stick = control("stick").addComponent<TouchJoystick>();
  stick.radius = 100;
  auto& pad = control("pad").addComponent<TouchTrackPad>();

  // The stick is on the left half of the screen, the pad on the right.
  input.setUiPicker([&](Vec2 p) { return p.x < 300 ? &stick.gameObject() : &pad.gameObject(); });
  input.pointerDown(0, {100, 100});
  // The stick measures from where the finger went down: 50 pixels right over a radius of 100 gives
  // 0.5.
  input.pointerMove(0, {150, 100});
  input.pointerDown(1, {400, 100});
  // The pad reports movement at the mouse's tenth per pixel: (20, -10) pixels become (2, -1).
  input.pointerMove(1, {420, 90});
  frame();
  EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0.5f);
  EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 0);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 2);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), -1);

  // The finger is now 300 pixels above its starting point, three times the radius, and the axis
  // still stops at 1. The pad's finger stays down without moving.
  input.pointerMove(0, {100, 400});  // beyond the radius: full deflection
  frame();
  EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 1);
  EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0);
  EXPECT_EQ(input.getAxis("Mouse X"), 0) << "a resting track pad gives nothing";

  input.pointerUp(0, {100, 400});
  frame();
  EXPECT_EQ(input.getAxis("Vertical"), 0);
}

TEST_F(RigTest, GamepadsAnswerWhileTheRigIsActive) {
  input.bindGamepadButton(0, KeyCode::Space);
  // The state is held by reference, so later writes to pad are what the next frame reads.
  GamepadState& pad = input.gamepad(0);
  pad.connected = true;
  pad.buttons[0] = true;
  pad.leftStick = {-0.25f, 0.75f};
  frame();
  EXPECT_TRUE(input.getKeyDown(KeyCode::Space));
  EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), -0.25f);
  EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 0.75f);
  // The pad's button and stick are still set, so the zero readings come from the disabled rig
  // alone.
  rig.setEnabled(false);
  frame();
  EXPECT_FALSE(input.getKey(KeyCode::Space));
  EXPECT_EQ(input.getAxis("Vertical"), 0);
}

// Counts presses and releases separately, so a test can tell a press that was abandoned from a
// completed click.
class Clickable : public Component {
 public:
  int downs = 0, ups = 0;
  void onPointerDown() override { ++downs; }
  void onPointerUp() override { ++ups; }
};

// A unit cube with a collider, clickable, on the screen ray's line unless moved away.
struct ClickableCube {
  GameObject& object;
  Clickable& clicks;
  explicit ClickableCube(World& world, Vec3 at)
      : object(world.createObject("cube")), clicks(object.addComponent<Clickable>()) {
    object.addComponent<BoxCollider>(Vec3{1, 1, 1});
    object.transform().setPosition(at);
  }
};

TEST_F(InputTest, PointerOnColliderAfterUi) {
  PhysicsWorld::of(world);
  ClickableCube cube(world, {1, 1, 0});
  auto& clicks = cube.clicks;
  GameObject* ui = nullptr;
  input.setUiPicker([&](Vec2) { return ui; });
  // Screen position maps straight to world x and y, with the ray starting at z = -10 and going
  // along +z. A pointer at (1, 1) therefore meets the cube at (1, 1, 0).
  input.setScreenRay([](Vec2 p, Vec3& o, Vec3& d) {
    o = {p.x, p.y, -10};
    d = {0, 0, 1};
    return true;
  });
  input.mouseMoveTo({1, 1});

  input.mouseButton(0, true);
  frame();
  EXPECT_EQ(clicks.downs, 1);
  input.mouseButton(0, false);
  frame();
  EXPECT_EQ(clicks.ups, 1);

  // Released away from the object: no click.
  input.mouseButton(0, true);
  frame();
  // Moving the cube between press and release leaves the pointer over nothing, so the press has
  // been counted but the release is not delivered.
  cube.object.transform().setPosition({50, 1, 0});
  input.mouseButton(0, false);
  frame();
  EXPECT_EQ(clicks.downs, 2);
  EXPECT_EQ(clicks.ups, 1);

  // A UI element over the collider takes the press.
  cube.object.transform().setPosition({1, 1, 0});
  auto& panel = world.createObject("panel");
  ui = &panel;
  input.pointerDown(0, {1, 1});
  input.pointerUp(0, {1, 1});
  frame();
  EXPECT_EQ(clicks.downs, 2);

  // Disabled components hear nothing.
  ui = nullptr;
  clicks.setEnabled(false);
  input.pointerDown(0, {1, 1});
  input.pointerUp(0, {1, 1});
  frame();
  EXPECT_EQ(clicks.downs, 2);
}

TEST_F(InputTest, ClickRayComesFromTheMainCameraByDefault) {
  PhysicsWorld::of(world);
  auto& camObject = world.createObject("cam");
  // Without a screen ray set by the test, the ray comes from the camera carrying this tag.
  camObject.setTag(Camera::kMainCameraTag);
  camObject.addComponent<Camera>();
  camObject.transform().setPosition({1, 2, 3});
  ClickableCube ahead(world, {1, 2, 10});   // straight ahead of the camera
  ClickableCube aside(world, {6, 2, 10});   // off to the right
  const Screen& s = screen(world);
  // An unrotated camera looks along +z, so the screen centre hits the cube 7 units ahead at the
  // same x and y. The other cube is 5 units to the side and must get nothing.
  input.pointerDown(0, {s.width / 2.0f, s.height / 2.0f});
  input.pointerUp(0, {s.width / 2.0f, s.height / 2.0f});
  frame();
  EXPECT_EQ(ahead.clicks.downs, 1);
  EXPECT_EQ(ahead.clicks.ups, 1);
  EXPECT_EQ(aside.clicks.downs, 0);
}

// Several of these calls have no check of their own; they pass if the call and the following frame
// finish. The checks cover an unknown key, a non-finite mouse move, an unknown axis name and the
// limit on typed text.
TEST_F(InputTest, OutsideValuesAreHarmless) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  input.keyDown(static_cast<KeyCode>(250));
  input.keyDown(KeyCode::None);
  input.mouseMove({nan, inf});
  input.mouseButton(7, true);
  input.pointerDown(-5, {1, 1});
  input.pointerUp(42, {1, 1});  // never went down
  input.pointerMove(0, {nan, nan});
  // Indices outside the range must still give a reference that can be written to.
  input.gamepad(-3).connected = true;
  input.gamepad(1000).leftStick = {nan, inf};
  input.gamepad(1000).connected = true;
  input.bindGamepadButton(99, KeyCode::E);
  input.script().setAxis("Horizontal", nan, 0);
  input.script().press(KeyCode::E, std::numeric_limits<double>::quiet_NaN());
  input.typeText(std::string(100000, 'x'));
  frame();
  EXPECT_FALSE(input.getKey(static_cast<KeyCode>(250)));
  EXPECT_EQ(input.getAxis("Mouse X"), 0);
  EXPECT_EQ(input.getAxis("no such axis"), 0);
  EXPECT_LE(input.typedText().size(), 4096u);
}

// No frame is stepped here: lock and visibility change at once.
TEST_F(InputTest, CursorLockHidesAndUnlockShows) {
  input.lockCursor(true);
  EXPECT_TRUE(input.cursorLocked());
  EXPECT_FALSE(input.cursorVisible());
  input.lockCursor(false);
  EXPECT_FALSE(input.cursorLocked());
  EXPECT_TRUE(input.cursorVisible());
}

}  // namespace
}  // namespace engine

// SDL's events through the window move and turn a body exactly as the input layer's scripted
// source does: two arenas side by side, one driven by the script, one by events.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/input/Input.h"
#include "engine/media/input/TouchControls.h"
#include "engine/media/render/Camera.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/PlayerMovementController.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "tests/engine/window/Display.h"

namespace engine::test {
namespace {

// Steps two like arenas in lockstep, one fed by scripted input and the other by SDL events pumped
// through a window, and compares where their bodies end up. The frame helper schedules the script,
// pushes the events, pumps them and only then steps both worlds, so an input lands in the same
// step on both sides. Each test lets the bodies settle, drives them, lets go, idles and compares.
// It also checks that the evented body really moved, since two bodies that ignored their input
// would match as well.
constexpr float kFrame = 0.02f;
constexpr Vec3 kOpenGround{8, 1.0f, -2};

// The one layer has Idle as its only state, so the animators have no other state to go to. An
// arena's three animators are given the same controller.
std::shared_ptr<const AnimatorController> animatorController() {
  auto c = std::make_shared<AnimatorController>();
  using T = AnimatorParameterType;
  c->parameters = {{"Walking", T::Bool}, {"Running", T::Bool}, {"Crouching", T::Bool}, {"Sway", T::Float},
                   {"X", T::Float},       {"Y", T::Float},      {"Rot", T::Float}};
  c->layers = {AnimatorLayer{"Base", 1, "Idle", {AnimatorState{"Idle", 1, true}}, {}}};
  return c;
}

// The arena with a first-person body on open ground and, for touch, an on-screen stick that
// covers the left half of the screen.
struct Arena {
  // Both arenas take the same seed, 99, and differ only in name, so a difference at the end points
  // to the input path.
  explicit Arena(const char* name) : world(WorldOptions{&game::gameCatalog(), Settings::inMemory(), 99, name}) {
    WorldScope scope(world);
    game::attachServices(world);
    world.loadSceneNow(game::kArenaScene);
    GameObject& b = world.createObject("Body");
    b.setLayer(8);
    b.transform().setPosition(kOpenGround);
    b.addComponent<CapsuleCollider>(0.35f, 2.0f);
    auto& rb = b.addComponent<Rigidbody>();
    rb.setMass(5);
    // Contacts cannot tip or spin the body, which leaves its turning to the controller.
    rb.setFreezeRotation(true);
    head = &world.createObject("Head", &b.transform());
    head->transform().setLocalPosition({0, 0.6f, 0});
    GameObject& view = world.createObject("View", &head->transform());
    auto& camera = view.addComponent<Camera>();
    view.setTag(Camera::kMainCameraTag);
    auto anim = animatorController();
    auto& c = b.addComponent<game::PlayerMovementController>();
    c.Head = *head;
    // Bit 0 alone. The body is on layer 8, whose bit would be 256, so its own capsule does not
    // count as ground.
    c.GroundMask = 1u;
    c.ArmsAnimator = world.createObject("Arms", &view.transform()).addComponent<Animator>(anim);
    c.BodyAnimator = world.createObject("Model", &b.transform()).addComponent<Animator>(anim);
    c.CrouchAnimator = world.createObject("Crouch", &b.transform()).addComponent<Animator>(anim);
    c.ViewCamera = camera;
    body = &b;

    rig = &world.createObject("Rig");
    rig->addComponent<Canvas>();
    rig->addComponent<InputRig>();
    GameObject& pad = world.createObject("Stick", &rig->transform());
    auto& r = pad.addComponent<RectTransform>();
    // With no extra size the pad is exactly its anchors' area: 200 x 300 pixels of a 400 x 300
    // screen.
    r.setAnchors({0, 0}, {0.5f, 1});
    r.setSizeDelta({0, 0});
    pad.addComponent<Image>().color = {1, 1, 1, 0.1f};
    pad.addComponent<TouchJoystick>().radius = 50;
    // Off by default; the gamepad and touch test switches it on in both arenas.
    rig->setActive(false);
  }
  void step() { world.step(kFrame); }
  double now() const { return world.time().unscaledTime; }
  ScriptedInput& script() { return Input::of(world).script(); }

  World world;
  GameObject* body = nullptr;
  GameObject* head = nullptr;
  GameObject* rig = nullptr;
};

void push(const SDL_Event& e) {
  // SDL_PushEvent takes a non-const pointer and returns 1 only when the event was queued. A failed
  // assertion leaves just this function, not the test that called it.
  SDL_Event copy = e;
  ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
}

void key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  push(e);
}

// Relative motion in pixels. SDL's y grows downwards, so a negative dy means up.
void motion(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  push(e);
}

// Axis values run from -32768 to 32767, and a stick pushed forward reads negative on its y axis.
void stick(SDL_GameControllerAxis axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = 7;
  e.caxis.axis = static_cast<Uint8>(axis);
  e.caxis.value = value;
  push(e);
}

// Positions are fractions of the window, not pixels. The fixed touch and finger ids make down,
// motion and up one gesture.
void finger(Uint32 type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 42;
  e.tfinger.x = x;
  e.tfinger.y = y;
  push(e);
}

class InputEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    window = openWindow(400, 300);
    ASSERT_TRUE(window);
    window->attach(evented.world, false);
    window->setLookMode([](World&) { return true; });
    WorldScope a(scripted.world);
    // This arena has no window to give it a screen size, so it is set by hand to match the
    // other's.
    screen(scripted.world) = {400, 300};
  }
  // One frame of both: `events` pushes this frame's SDL events, `script` schedules the same for
  // the scripted arena.
  template <class Events, class Script>
  void frame(Events&& events, Script&& script) {
    // The script reads the world's time, so it has to run before the step moves that time on.
    script(scripted);
    events();
    window->pumpEvents();
    scripted.step();
    evented.step();
  }
  // Keys and sticks that are down stay down through these frames; 60 of them are 1.2 seconds.
  void idle(int n) {
    for (int i = 0; i < n; ++i) frame([] {}, [](Arena&) {});
  }
  // No tolerance is given. The head's rotation is compared locally, so a fault in it is not mixed
  // up with the body's turn.
  void expectSame(const char* phase) {
    const Vec3 a = scripted.body->transform().position(), b = evented.body->transform().position();
    EXPECT_EQ(a, b) << phase;
    EXPECT_EQ(scripted.body->transform().rotation(), evented.body->transform().rotation()) << phase;
    EXPECT_EQ(scripted.head->transform().localRotation(), evented.head->transform().localRotation()) << phase;
  }

  Arena scripted{"scripted"};
  Arena evented{"evented"};
  // Declared after the arenas, so it is destroyed before the world it is attached to.
  std::unique_ptr<Window> window;
};

TEST_F(InputEvents, KeysAndMouseMoveAndTurnTheBodyAsTheScriptDoes) {
  idle(60);
  const Vec3 start = evented.body->transform().position();
  const Quat facing = evented.body->transform().rotation();
  // Forward and to the right, running, turning and looking up, then a jump.
  frame([] { key(SDL_SCANCODE_W, true); }, [](Arena& a) { a.script().hold(KeyCode::W, a.now()); });
  frame([] { key(SDL_SCANCODE_D, true); key(SDL_SCANCODE_LSHIFT, true); },
        [](Arena& a) { a.script().hold(KeyCode::D, a.now()); a.script().hold(KeyCode::LeftShift, a.now()); });
  for (int i = 0; i < 20; ++i)
    frame([] { motion(30, -10); }, [](Arena& a) {
      // A pixel of motion is worth 0.1 on the axis with y flipped: (30, -10) becomes 3 and 1.
      a.script().setAxis("Mouse X", 3, a.now());
      a.script().setAxis("Mouse Y", 1, a.now());
    });
  frame([] { key(SDL_SCANCODE_SPACE, true); }, [](Arena& a) {
    // No motion is pushed in this frame, so the script must put both axes back to zero itself.
    a.script().setAxis("Mouse X", 0, a.now());
    a.script().setAxis("Mouse Y", 0, a.now());
    // A press includes its release: the next frame pushes the key-up event while the script gets
    // nothing.
    a.script().press(KeyCode::Space, a.now());
  });
  frame([] { key(SDL_SCANCODE_SPACE, false); }, [](Arena&) {});
  idle(20);
  frame([] { key(SDL_SCANCODE_W, false); key(SDL_SCANCODE_D, false); key(SDL_SCANCODE_LSHIFT, false); },
        [](Arena& a) {
          a.script().release(KeyCode::W, a.now());
          a.script().release(KeyCode::D, a.now());
          a.script().release(KeyCode::LeftShift, a.now());
        });
  idle(30);
  expectSame("keyboard and mouse");
  EXPECT_GT(distance(evented.body->transform().position(), start), 1.0f) << "it walked";
  EXPECT_GT(angle(evented.body->transform().rotation(), facing), 5.0f) << "it turned";
}

TEST_F(InputEvents, AGamepadAndATouchStickMoveTheBodyAsTheScriptDoes) {
  // The on-screen controls are up: the input layer listens to them and to gamepads.
  scripted.rig->setActive(true);
  evented.rig->setActive(true);
  idle(60);
  const Vec3 start = evented.body->transform().position();
  // The left stick all the way forward, the right stick half right.
  frame([] { stick(SDL_CONTROLLER_AXIS_LEFTY, -32768); stick(SDL_CONTROLLER_AXIS_RIGHTX, 16384); },
        [](Arena& a) {
          // -32768 / 32767 lies slightly beyond -1, yet the match has to be exactly 1.
          a.script().setAxis("Vertical", 1, a.now());
          // About 0.50002 times the look scale, with no dead zone taken off.
          a.script().setAxis("Mouse X", 16384.0f / 32767.0f * Input::of(a.world).gamepadLookScale, a.now());
        });
  // A stick keeps its last value until another event, so centring it needs one of its own. The
  // left stick stays forward for the 40 frames that follow.
  frame([] { stick(SDL_CONTROLLER_AXIS_RIGHTX, 0); }, [](Arena& a) { a.script().setAxis("Mouse X", 0, a.now()); });
  idle(40);
  frame([] { stick(SDL_CONTROLLER_AXIS_LEFTY, 0); }, [](Arena& a) { a.script().setAxis("Vertical", 0, a.now()); });
  idle(30);
  expectSame("gamepad");
  EXPECT_GT(distance(evented.body->transform().position(), start), 1.0f) << "it walked";

  // A finger on the stick's half of the screen, dragged a full radius to the left.
  const Vec3 before = evented.body->transform().position();
  // Pixel (100, 150), the middle of the pad. Touching down without a drag must not move the body,
  // so the script stays empty.
  frame([] { finger(SDL_FINGERDOWN, 0.25f, 0.5f); }, [](Arena&) {});
  // 50 / 400 is the stick's radius as a fraction of the width: the finger goes from pixel 100 to
  // 50, which gives a full -1.
  frame([] { finger(SDL_FINGERMOTION, 0.25f - 50.0f / 400.0f, 0.5f); },
        [](Arena& a) { a.script().setAxis("Horizontal", -1, a.now()); });
  idle(40);
  frame([] { finger(SDL_FINGERUP, 0.25f - 50.0f / 400.0f, 0.5f); },
        [](Arena& a) { a.script().setAxis("Horizontal", 0, a.now()); });
  idle(30);
  expectSame("touch");
  EXPECT_GT(distance(evented.body->transform().position(), before), 0.5f) << "it walked";
}

}  // namespace
}  // namespace engine::test

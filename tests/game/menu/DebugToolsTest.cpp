// The debug tools of the menu: the frame-rate graph driven from the keyboard, and the spawner
// that drops a ring of cubes when clicked.

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/LineRenderer.h"
#include "engine/media/render/Primitives.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/render/WorldText.h"
#include "engine/media/ui/Slider.h"
#include "game/menu/CubeRingSpawner.h"
#include "game/menu/FpsGraph.h"
#include "game/scenes/MenuProfile.h"
#include "tests/game/menu/MenuFixture.h"

namespace game::test {
namespace {

// Names the cameras that will draw the frame, as it is about to be drawn.
struct CameraWatch : engine::Component {
  // Refilled from empty in each late update, so after a frame it holds that frame's cameras and
  // none from an earlier one.
  std::vector<std::string> drawing;
  void onLateUpdate() override {
    drawing.clear();
    for (engine::Camera* c : engine::Camera::all(world())) drawing.push_back(c->gameObject().name());
  }
};

class Debug : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    engine::log::setEnabled(true);
    // The id is in the profile before the scene loads, so that whatever the menu reads while
    // starting can find it.
    profile().setString("id", "x");
    load(kMenuScene);
  }
  // Looks the instance up on each call and dereferences it unchecked, so it may be used only while
  // a graph is registered.
  FpsGraph& graph() { return *FpsGraph::Instance(); }
  // Takes two frames, one with the key down and one with it up, so that the next press of the same
  // key counts as new. A running graph can take samples in both, which is why exact sample checks
  // step the world themselves.
  void press(engine::KeyCode key) {
    engine::Input::of(world).keyDown(key);
    frames(1);
    engine::Input::of(world).keyUp(key);
    frames(1);
  }
  engine::Camera& graphCamera() { return *graph().gameObject().getComponentInChildren<engine::Camera>(true); }
  // Reads the number from the label, so a check covers the displayed text too; std::stoi throws if
  // the label holds no number.
  int samples() { return std::stoi(graph().SamplesText->text()); }
  // Keeps the order in which the renderers are found: the ring test takes entry i as the cube at
  // the i-th angle.
  std::vector<engine::GameObject*> cubes() {
    std::vector<engine::GameObject*> out;
    for (engine::Renderer* r : world.findAll<engine::Renderer>())
      if (r->gameObject().name() == engine::primitiveName(engine::PrimitiveType::Cube)) out.push_back(&r->gameObject());
    return out;
  }
};

TEST_F(Debug, TheKeypadHalvesAndDoublesTheSamplesWithinTheirLimits) {
  ASSERT_NE(FpsGraph::Instance(), nullptr);
  EXPECT_EQ(samples(), 100);
  EXPECT_EQ(graph().Line->positionCount(), 100);
  // The points spread over a width of 14 from -7: with 100 samples the step is 0.14, and the last
  // point stands at -7 + 99 * 0.14 = 6.86.
  EXPECT_FLOAT_EQ(graph().Points.front().x, -7);
  EXPECT_NEAR(graph().Points.back().x, 6.86f, 1e-4);
  // The repeated 25 is the lower limit at work: the third press changes nothing.
  for (int want : {50, 25, 25}) {
    press(engine::KeyCode::KeypadMinus);
    EXPECT_EQ(samples(), want);
    EXPECT_EQ(graph().Line->positionCount(), want);
  }
  press(engine::KeyCode::KeypadPlus);
  press(engine::KeyCode::KeypadPlus);
  EXPECT_EQ(samples(), 100);
  for (int want : {200, 400, 400}) {
    press(engine::KeyCode::KeypadPlus);
    EXPECT_EQ(samples(), want);
  }
  // A scene that lets halving go all the way keeps one sample.
  graph().LowerSampleLimit = 0;
  // Whole-number halving brings 400 down to 1 in eight presses (200, 100, 50, 25, 12, 6, 3, 1), so
  // the remaining four try to go to 0.
  for (int i = 0; i < 12; ++i) press(engine::KeyCode::KeypadMinus);
  EXPECT_EQ(samples(), 1);
  EXPECT_FLOAT_EQ(graph().Step, 14);
}

TEST_F(Debug, TheGraphShowsSamplesAndTheRangeWhileRunning) {
  EXPECT_FALSE(graph().Running);
  EXPECT_FALSE(graphCamera().enabled()) << "hidden until toggled";
  press(engine::KeyCode::P);
  EXPECT_FALSE(graph().Running) << "pause does nothing while the graph is hidden";
  press(engine::KeyCode::F);
  EXPECT_TRUE(graph().Running);
  EXPECT_TRUE(graphCamera().enabled());

  // A point's height is the rate / 15 - 3, so 60 gives 4 - 3 = 1, and 64 in the next step gives
  // about 1.267.
  engine::stepFrames(world, 1, {.dt = 1.0f / 60});
  EXPECT_NEAR(graph().Points.back().y, 1, 1e-4) << "60 frames a second stands at 1";
  engine::stepFrames(world, 1, {.dt = 1.0f / 64});
  EXPECT_NEAR(graph().Points.back().y, 64 / 15.0f - 3, 1e-4);
  EXPECT_NEAR(graph().Points[graph().Points.size() - 2].y, 1, 1e-4) << "older samples scroll towards point 0";
  EXPECT_EQ(graph().MaxFps, 64);

  // A frame that took no time is skipped; one of a few nanoseconds is clamped, not overflowed.
  const std::vector<engine::Vec3> before = graph().Points;
  world.step(0);
  EXPECT_EQ(graph().Points, before);
  // 1 / 1e-12 is a rate of 1e12, more than a 32-bit int can hold, so it is held at 1000000000.
  world.step(1e-12f);
  EXPECT_EQ(graph().MaxFps, 1000000000);
  EXPECT_EQ(graph().RangeText->text(), std::to_string(graph().MinFps) + " / 1000000000");

  press(engine::KeyCode::P);
  EXPECT_FALSE(graph().Running) << "paused while shown";
  EXPECT_TRUE(graphCamera().enabled());
  // The graph is paused first, so the frames of press() add no samples after the reset. The
  // minimum restarts above the maximum, which lets a following ordinary sample replace both; the
  // points drop to the height of rate 0, 0 / 15 - 3 = -3.
  press(engine::KeyCode::R);
  EXPECT_EQ(graph().MinFps, 1000);
  EXPECT_EQ(graph().MaxFps, 0);
  for (const engine::Vec3& p : graph().Points) EXPECT_FLOAT_EQ(p.y, -3);
  // F hides a running graph, but one that is shown and paused runs again instead, so hiding it
  // from there takes a second press.
  press(engine::KeyCode::F);
  EXPECT_TRUE(graph().Running) << "the toggle runs a paused graph";
  press(engine::KeyCode::F);
  EXPECT_FALSE(graph().Running);
  EXPECT_FALSE(graphCamera().enabled());
}

TEST_F(Debug, TheGraphIsKeptAcrossLoadsAndASecondCopyGoes) {
  FpsGraph* first = FpsGraph::Instance();
  load(kArenaScene);
  EXPECT_EQ(FpsGraph::Instance(), first) << "kept in the match";
  // The copy that the menu brings again goes before the first frame is drawn: no second graph
  // camera over the returning menu.
  world.loadSceneNow(kMenuScene);
  // Added between the load and the first frame, so that it records the very frame in which a
  // second graph camera could show up.
  auto& watch = world.createObject("CameraWatch").addComponent<CameraWatch>();
  frames(1);
  EXPECT_EQ(watch.drawing, std::vector<std::string>{"Main Camera"});
  frames(1);
  EXPECT_EQ(world.findAll<FpsGraph>(true).size(), 1u);
  EXPECT_EQ(FpsGraph::Instance(), first);
}

// Uses a world of its own without the menu scene, so no complete graph is registered and
// Instance() tells whether the bare one registered itself.
TEST(DebugGraph, AGraphWithoutItsPartsSaysSoAndStops) {
  engine::log::setEnabled(true);
  engine::World world({.catalog = &gameCatalog()});
  engine::WorldScope scope(world);
  engine::ScopedLogCapture log;
  auto& bare = world.createObject("BareGraph").addComponent<FpsGraph>();
  engine::stepFrames(world, 1);
  EXPECT_FALSE(bare.enabled());
  EXPECT_EQ(FpsGraph::Instance(), nullptr);
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "Missing LineRenderer component reference! Disabling script!"));
  // The messages are counted because contains() would be satisfied by one, while both missing
  // texts have to be reported.
  int textLines = 0;
  for (const engine::LogLine& l : log.lines()) textLines += l.message.find("Missing TextMesh") != std::string::npos;
  EXPECT_EQ(textLines, 2);
}

TEST_F(Debug, AClickOnTheSpawnerDropsARingAndTheSliderSetsItsSize) {
  waitForLobby();  // its overlay covers the scene while it connects
  tap("DebugButton");
  ASSERT_TRUE(shown(kDebugPanelName));
  engine::GameObject& spawnerObject = object("CubeRingSpawner");
  EXPECT_EQ(text("CubeCountText").text(), "20");

  // A click on the spawner, through the main camera.
  const engine::Vec3 at = engine::Camera::main(world)->worldToScreenPoint(spawnerObject.transform().position());
  engine::Input& input = engine::Input::of(world);
  // Press and release both arrive before the frame, which must still take them as one click.
  input.pointerDown(0, {at.x, at.y});
  input.pointerUp(0, {at.x, at.y});
  frames(1);
  EXPECT_EQ(cubes().size(), 20u);
  seconds(CubeRingSpawner::kCubeSeconds + 0.1);
  EXPECT_TRUE(cubes().empty()) << "each cube lives 3 seconds";

  auto* slider = object("CubeCountSlider").getComponent<engine::Slider>();
  // No frame follows, so the new value has to reach the count and its label within this call.
  slider->setValue(7);
  EXPECT_EQ(CubeRingSpawner::CubeCount(), 7);
  EXPECT_EQ(text("CubeCountText").text(), "7");
}

TEST_F(Debug, TheRingStandsAtEqualAnglesWithCubesOfTheirOwnColour) {
  tap("DebugButton");
  auto& spawner = *object("CubeRingSpawner").getComponent<CubeRingSpawner>();
  // With 0 no cube may appear, and the loop that divides by the count does not run.
  for (int count : {20, 7, 0}) {
    SCOPED_TRACE(count);
    CubeRingSpawner::CubeCount() = count;
    spawner.SpawnCubes();
    const auto ring = cubes();
    ASSERT_EQ(ring.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      // Angle 0 points along z and the ring turns towards x: cube 5 of 20 is a quarter turn on, at
      // x = 3 and z = 0.
      const double angle = i * 2 * 3.141592653589793 / count;
      const engine::Vec3 p = ring[static_cast<std::size_t>(i)]->transform().position();
      EXPECT_NEAR(p.x, 3 * std::sin(angle), 1e-4);
      EXPECT_NEAR(p.y, 3, 1e-4);
      EXPECT_NEAR(p.z, 3 * std::cos(angle), 1e-4);
    }
    // A weak pointer, so that the test does not keep the material alive itself. With count 0 it
    // stays empty and counts as expired, so the last check holds then too.
    std::weak_ptr<engine::Material> material;
    if (count > 0) {
      const auto& m = ring[0]->getComponent<engine::Renderer>()->sharedMaterial();
      EXPECT_EQ(m->name(), "Spawner") << "copied from the spawner's own";
      EXPECT_NE(m, spawner.getComponent<engine::Renderer>()->sharedMaterial());
      EXPECT_EQ(m->color().a, 1);
      for (float c : {m->color().r, m->color().g, m->color().b}) EXPECT_TRUE(c >= 0 && c <= 1);
      material = m;
    }
    // Also clears the ring for the next count, since cubes() would find the old cubes along with
    // the new ones.
    seconds(CubeRingSpawner::kCubeSeconds + 0.1);
    EXPECT_TRUE(cubes().empty());
    EXPECT_TRUE(material.expired()) << "a cube's material goes with it";
  }
}

TEST_F(Debug, ASpawnerWithoutRendererOrCountTextLeavesThemAlone) {
  engine::ScopedLogCapture log;
  // Without a Text the component disables itself in its first frame, but direct calls to its
  // methods still work, as the rest of the test shows.
  auto& silent = world.createObject("NoText").addComponent<CubeRingSpawner>();
  frames(1);
  EXPECT_FALSE(silent.enabled());
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "Missing Text component reference! Disabling script!"));
  engine::GameObject& sliderObject = world.createObject("Slider");
  auto& slider = sliderObject.addComponent<engine::Slider>();
  // The maximum is raised before the value is set, so that 12.9 lies within the slider's range.
  slider.setMaxValue(50);
  slider.setValue(12.9f);
  silent.SetCubeCount(slider);
  EXPECT_EQ(CubeRingSpawner::CubeCount(), 12) << "truncated";
  CubeRingSpawner::CubeCount() = 3;
  silent.SpawnCubes();
  const auto ring = cubes();
  ASSERT_EQ(ring.size(), 3u);
  for (engine::GameObject* cube : ring)
    EXPECT_EQ(cube->getComponent<engine::Renderer>()->sharedMaterial(), engine::defaultMaterial(world))
        << "no renderer to copy from";
}

}  // namespace
}  // namespace game::test

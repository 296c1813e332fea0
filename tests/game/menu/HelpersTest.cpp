// The menu's small components: the item chooser, the alpha hit-test filter, the link, the
// rotating prop and the components without behaviour.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Sprite.h"
#include "engine/media/render/Texture.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/RectTransform.h"
#include "game/menu/AlphaRaycastFilter.h"
#include "game/menu/EmptyBehaviour.h"
#include "game/menu/GunChanger.h"
#include "game/menu/Hyperlink.h"
#include "game/menu/Organ.h"
#include "game/menu/Rotator.h"
#include "game/menu/unlockcursor.h"
#include "game/rooms/EmbeddedTexts.h"
#include "tests/game/menu/MenuFixture.h"

namespace game::test {
namespace {

// A bare client world for one component at a time.
class Bare : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so settings written by one test are not there
  // for the next.
  void SetUp() override {
    engine::log::setEnabled(true);
    attachServices(world);
  }
  engine::World world{{.catalog = &gameCatalog(), .settings = nullptr, .seed = 9, .name = "bare"}};
  // Declared after the world, so it is set up once the world exists and ends before the world is
  // destroyed.
  engine::WorldScope scope{world};
};

// ---- item chooser ---------------------------------------------------------------------------

class Chooser : public Bare {
 protected:
  // The chooser reads its stored name in its first frame, not here, so a test has to write the
  // setting, or destroy an item, between this call and that frame for it to count.
  GunChanger& make(std::vector<std::string> names) {
    GunChanger& c = world.createObject("Chooser").addComponent<GunChanger>();
    c.Key = "pick";
    c.DefaultName = "B";
    for (const std::string& n : names) c.Items.emplace_back(world.createObject(n));
    return c;
  }
  // Joins the names of all active items, so two shown at once would give "AB" and fail the check;
  // "" means none is shown. Entries whose object is gone are skipped before they are dereferenced.
  std::string shownNames(GunChanger& c) {
    std::string s;
    for (auto& item : c.Items)
      if (item && item->activeSelf()) s += item->name();
    return s;
  }
};

TEST_F(Chooser, StepsThroughItsItemsAndStoresTheShownName) {
  world.settings().setString("pick", "B");
  GunChanger& c = make({"A", "B", "C"});
  engine::stepFrames(world, 1);
  EXPECT_EQ(shownNames(c), "B");
  EXPECT_EQ(c.Position, 1);
  EXPECT_TRUE(c.Found);
  struct Step {
    bool next;
    const char* shown;
    const char* stored;
  };
  // From B, one step reaches the end at C; the repeated C and the repeated A show that the chooser
  // stops at both ends and does not wrap round.
  const Step steps[] = {{true, "C", "C"}, {true, "C", "C"}, {false, "B", "B"}, {false, "A", "A"}, {false, "A", "A"}};
  for (const Step& s : steps) {
    s.next ? c.SelectNext() : c.SelectPrevious();
    EXPECT_EQ(shownNames(c), s.shown);
    EXPECT_EQ(world.settings().getString("pick"), s.stored);
  }
}

TEST_F(Chooser, TheDefaultDecidesUntilAPressAndAnUnknownNameShowsNothing) {
  GunChanger& byDefault = make({"A", "B", "C"});
  engine::stepFrames(world, 1);
  EXPECT_EQ(shownNames(byDefault), "B");
  EXPECT_FALSE(world.settings().hasKey("pick")) << "nothing is written until a press";

  world.settings().setString("pick", "Z");
  GunChanger& unknown = make({"A", "B", "C"});
  engine::stepFrames(world, 1);
  EXPECT_EQ(shownNames(unknown), "");
  // An unknown name leaves the position one past the last item, 3 for three items. Next has
  // nowhere to go from there, while previous moves to 2, which shows and stores C.
  EXPECT_EQ(unknown.Position, 3);
  unknown.SelectNext();
  EXPECT_EQ(shownNames(unknown), "");
  unknown.SelectPrevious();
  EXPECT_EQ(shownNames(unknown), "C");
  EXPECT_EQ(world.settings().getString("pick"), "C");
}

TEST_F(Chooser, AnEmptyListAndMissingEntriesDoNoHarm) {
  world.settings().setString("pick", "C");
  GunChanger& empty = make({});
  engine::stepFrames(world, 1);
  empty.SelectNext();
  empty.SelectPrevious();
  // With no items the position is 0 and a press has no name to store, so the earlier setting
  // survives.
  EXPECT_EQ(empty.Position, 0);
  EXPECT_EQ(world.settings().getString("pick"), "C");

  // An entry whose object is gone is passed over and never shown.
  GunChanger& holes = make({"A", "gone", "C"});
  // The object is destroyed after the list was filled, so its entry stays as an empty reference
  // and C keeps index 2.
  world.destroy(*holes.Items[1]);
  engine::stepFrames(world, 1);
  EXPECT_EQ(shownNames(holes), "C");
  EXPECT_EQ(holes.Position, 2);
  // Moves from 2 to the hole at 1: the position changes, but nothing is shown and the stored name
  // stays C. The next press reaches 0 and stores A.
  holes.SelectPrevious();
  EXPECT_EQ(shownNames(holes), "");
  EXPECT_EQ(world.settings().getString("pick"), "C");
  holes.SelectPrevious();
  EXPECT_EQ(shownNames(holes), "A");
  EXPECT_EQ(world.settings().getString("pick"), "A");
}

// ---- alpha filter -----------------------------------------------------------------------------

class Alpha : public Bare {
 protected:
  // An image of 100 by 100 at the screen's centre, showing `sprite`, with the filter.
  engine::Image& image(std::shared_ptr<engine::Sprite> sprite) {
    // A test may call this several times. The old canvas is destroyed and a frame is run to let it
    // go, or its image could still take the hit at the same place.
    if (canvas_) {
      world.destroy(*canvas_);
      engine::stepFrames(world, 1);
    }
    engine::GameObject& canvas = world.createObject("Canvas");
    canvas_ = &canvas;
    canvas.addComponent<engine::RectTransform>();
    canvas.addComponent<engine::Canvas>();
    engine::GameObject& o = world.createObject("Shape", &canvas.transform());
    auto& rect = o.addComponent<engine::RectTransform>();
    rect.setSizeDelta({100, 100});
    auto& img = o.addComponent<engine::Image>();
    img.setSprite(std::move(sprite));
    o.addComponent<AlphaRaycastFilter>();
    // The sprite and the filter are in place before this frame, in which the filter starts and
    // logs what it cannot read. The canvases are then updated so that a raycast right after the
    // call meets a finished layout.
    engine::stepFrames(world, 1);
    engine::Canvas::forceUpdateCanvases(world);
    return img;
  }
  // The middle of a 1280 by 720 screen; the image of 100 by 100 covers x 590 to 690 and y 310 to
  // 410.
  engine::Vec2 centre() const { return {640, 360}; }
  bool hits(engine::Vec2 p) { return engine::UiSystem::of(world).raycast(p) != nullptr; }
  engine::Ref<engine::GameObject> canvas_;
};

TEST_F(Alpha, OnlyAlphaAboveATenthTakesTheHit) {
  struct Case {
    float alpha;
    bool hit;
  };
  // The limit itself is refused: 0.1 gives no hit and 0.11 does.
  for (const Case c : {Case{0, false}, Case{0.1f, false}, Case{0.11f, true}, Case{1, true}}) {
    SCOPED_TRACE(c.alpha);
    image(std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(4, 4, engine::Color{1, 1, 1, c.alpha})));
    EXPECT_EQ(hits(centre()), c.hit);
  }
}

TEST_F(Alpha, ThePointSamplesTheSpritesPlaceInAPackedTexture) {
  // An 8 by 8 texture, transparent but for texels (5..6, 1..2); the sprite is its lower right
  // quarter, whose centre lies between those texels.
  auto texture = std::make_shared<engine::Texture>(8, 8, engine::Color{1, 1, 1, 0});
  for (int x = 5; x <= 6; ++x)
    for (int y = 1; y <= 2; ++y) texture->setPixel(x, y, engine::Color::white());
  // The sprite covers texels x 4 to 7 and y 0 to 3, so its centre is the point (6, 2), where the
  // four opaque texels meet. Sampling the whole texture instead would land at (4, 4), which is
  // transparent.
  image(std::make_shared<engine::Sprite>(texture, engine::PixelRect{4, 0, 4, 4}));
  EXPECT_TRUE(hits(centre()));
  // This point is 10 of 100 units in from the left and the bottom, a tenth of the way: 0.4 of a
  // texel into the sprite, in texel (4, 0).
  EXPECT_FALSE(hits({600, 320})) << "the sprite's lower left corner is transparent";
}

TEST_F(Alpha, WithoutReadablePixelsEveryHitCountsAndTheLogSaysWhy) {
  struct Case {
    const char* what;
    std::shared_ptr<engine::Sprite> sprite;
    bool engineMessage;
  };
  // The texture is fully transparent, so a hit on it proves that the alpha was not consulted.
  auto unreadable = std::make_shared<engine::Texture>(4, 4, engine::Color{1, 1, 1, 0}, false);
  const Case cases[] = {{"no sprite", nullptr, false},
                        {"an unreadable texture", std::make_shared<engine::Sprite>(unreadable), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened before image(), whose frame logs the message, and renewed for each case so that one
    // case's lines cannot satisfy the other's checks.
    engine::ScopedLogCapture log;
    image(c.sprite);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, AlphaRaycastFilter::kNeedsReadableTexture));
    EXPECT_EQ(log.contains(engine::LogLevel::Error, unreadable->notReadableMessage()), c.engineMessage);
    EXPECT_TRUE(hits(centre())) << "the button keeps working";
  }
}

TEST_F(Alpha, ARectangleWithoutWidthOrHeightTakesNoHit) {
  engine::Image& img = image(std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(4, 4)));
  auto* filter = img.getComponent<AlphaRaycastFilter>();
  // The filter is asked directly, so that the answer is its own and not the raycast's. It accepts
  // the point at full size first, which ties the refusals below to the missing width or height.
  EXPECT_TRUE(filter->AcceptsHit(centre(), nullptr));
  for (engine::Vec2 size : {engine::Vec2{0, 100}, engine::Vec2{100, 0}}) {
    img.rectTransform()->setSizeDelta(size);
    EXPECT_FALSE(filter->AcceptsHit(centre(), nullptr)) << size.x << "x" << size.y;
  }
}

// ---- links ------------------------------------------------------------------------------------

TEST_F(Bare, ALinkOpensOnlyWebAddressesAndIsLoggedWhereNoBrowserCanOpenIt) {
  auto& link = world.createObject("Link").addComponent<Hyperlink>();
  engine::ScopedLogCapture log;
  // Of these three only the first is opened: the second has another scheme, and the third starts
  // like a web address but goes on with a semicolon and spaces.
  link.OpenLink("https://example.com/guide");
  link.OpenLink("file:///etc/passwd");
  link.OpenLink("https://example.com/a; rm -rf ~");
  EXPECT_EQ(world.app().openedUrls(), std::vector<std::string>{"https://example.com/guide"});

  // A desktop without an opener: the link goes to the log and nothing else happens.
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "bleedout-no-opener";
  std::filesystem::create_directories(empty);
  // Building a std::string from a null pointer is undefined, so an unset PATH is saved as empty
  // text.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", empty.c_str(), 1);
  // The search path already points at the empty directory here, so leaving headless mode cannot
  // start a real browser. The failed attempt is not added to the opened links, which stay at one.
  world.app().setHeadless(false);
  link.OpenLink("https://example.com/other");
  ::setenv("PATH", savedPath.c_str(), 1);
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "https://example.com/other")) << "the link is logged";
  EXPECT_EQ(world.app().openedUrls().size(), 1u);
}

class MenuLink : public MenuWorld {};

TEST_F(MenuLink, TheBadgeOpensItsLinkWhenTappedOnItsShapeOnly) {
  profile().setString("id", "x");
  load(kMenuScene);
  engine::Button& badge = button("LinkButton");
  engine::Canvas::forceUpdateCanvases(world);
  const auto* rect = badge.getComponent<engine::RectTransform>();
  const engine::UiRect r = rect->rect();
  // Two units inside the rectangle's corner, turned into screen coordinates for the pointer:
  // within the button's rectangle but outside its visible shape.
  const engine::Vec3 corner = rect->transform().transformPoint({r.x + 2, r.y + 2, 0});
  engine::Input& input = engine::Input::of(world);
  input.pointerDown(0, {corner.x, corner.y});
  input.pointerUp(0, {corner.x, corner.y});
  frames(1);
  EXPECT_TRUE(world.app().openedUrls().empty()) << "the corner is transparent";
  tap("LinkButton");
  ASSERT_EQ(world.app().openedUrls().size(), 1u);
  EXPECT_EQ(world.app().openedUrls()[0], embeddedTextAddresses().community);
}

TEST_F(MenuLink, TheItemChooserKeepsItsChoiceAcrossVisits) {
  load(kMenuScene);
  EXPECT_TRUE(shown("Pistol"));
  EXPECT_FALSE(shown("Rifle"));
  tap("ItemNext");
  tap("ItemNext");
  tap("ItemNext");
  EXPECT_TRUE(shown("Knife"));
  EXPECT_EQ(profile().getString("gun"), "Knife");
  // Loading the scene again builds a new chooser, so the knife can only come back through the
  // stored name.
  load(kMenuScene);
  EXPECT_TRUE(shown("Knife"));
  EXPECT_FALSE(shown("Pistol"));
  tap("ItemPrevious");
  EXPECT_TRUE(shown("Rifle"));
  EXPECT_EQ(profile().getString("gun"), "Rifle");
}

// ---- small scene scripts ----------------------------------------------------------------------

class Turning : public Bare {
 protected:
  // The angles are degrees for one step, not for one second; the period between steps belongs to
  // the component.
  Rotator& make(float x, float y, float z) {
    engine::GameObject& o = world.createObject("Prop");
    Rotator& r = o.addComponent<Rotator>();
    r.AngleX = x;
    r.AngleY = y;
    r.AngleZ = z;
    return r;
  }
  // The angle comes from where the forward direction points and lies between -180 and 180. Half a
  // turn can come out with either sign, hence the fabs() in the checks, and three quarters of a
  // turn reads as -90.
  static float yaw(const Rotator& r) {
    const engine::Vec3 f = r.transform().localRotation() * engine::Vec3::forward();
    return std::atan2(f.x, f.z) * 180 / 3.14159265f;
  }
};

TEST_F(Turning, AStepAPeriodStartingAtOnceAndStoppedWhenDisabled) {
  Rotator& r = make(0, 90, 0);
  engine::stepFrames(world, 1, {.dt = 0.01f});
  EXPECT_NEAR(yaw(r), 90, 1e-3) << "the first step comes at once";
  // The time is now 0.02 s, past the step due at 0.015 s but before the one at 0.03 s, so exactly
  // one more step of 90 degrees is made.
  engine::stepFrames(world, 1, {.dt = 0.01f});
  EXPECT_NEAR(std::fabs(yaw(r)), 180, 1e-3) << "then one every 0.015 s";
  r.setEnabled(false);
  engine::stepFrames(world, 10, {.dt = 0.01f});
  EXPECT_NEAR(std::fabs(yaw(r)), 180, 1e-3);
  r.setEnabled(true);
  // The frame is far shorter than the period, so the step seen here can only be the immediate one:
  // 180 + 90 = 270, read as -90.
  engine::stepFrames(world, 1, {.dt = 0.001f});
  EXPECT_NEAR(yaw(r), -90, 1e-3) << "enabled again, it steps at once";
}

TEST_F(Turning, ALongFrameCatchesUpAndAPitchPassesNinetyDegrees) {
  Rotator& spin = make(0, 1, 0);
  // The frame lasts 10.5 periods, which makes 11 steps with the one at 0. The half period keeps
  // rounding from adding or losing a step.
  engine::stepFrames(world, 1, {.dt = 0.1575f});
  EXPECT_NEAR(yaw(spin), 11, 1e-2) << "steps at 0, 0.015, ... 0.15";

  Rotator& tilt = make(1, 0, 0);
  tilt.setEnabled(false);
  // Calls the step directly, 180 times one degree. Adding to an x angle read back from the
  // rotation could stick or flip at 90 degrees; here the forward direction has to end up reversed,
  // at z = -1.
  for (int i = 0; i < 180; ++i) tilt.Rotate();
  const engine::Vec3 f = tilt.transform().localRotation() * engine::Vec3::forward();
  EXPECT_NEAR(f.z, -1, 1e-3) << "half a turn about x, through 90 degrees";
}

TEST_F(Bare, TheComponentsWithoutBehaviourComeAndGoWithoutEffect) {
  engine::GameObject& o = world.createObject("Holder");
  o.transform().setPosition({1, 2, 3});
  auto& a = o.addComponent<unlockcursor>();
  auto& b = o.addComponent<EmptyBehaviour>();
  auto& c = o.addComponent<Organ>();
  engine::stepFrames(world, 3);
  world.destroy(a);
  world.destroy(b);
  world.destroy(c);
  engine::stepFrames(world, 1);
  // The count is 0 although the object still has its transform, which is therefore not among the
  // components.
  EXPECT_EQ(o.components().size(), 0u);
  EXPECT_EQ(o.transform().position(), (engine::Vec3{1, 2, 3}));
  EXPECT_TRUE(o.activeSelf());
}

}  // namespace
}  // namespace game::test

/*
 * Drives the UI module on a 200 x 100 screen and compares rectangles, values and events with
 * hand-computed ones. The fixture owns the world, its screen and one canvas, and its element()
 * helper hangs new elements below that canvas. Setters on a rectangle show at once, whereas a
 * changed screen, scale factor or layout is checked after Canvas::forceUpdateCanvases. Pointer and
 * text input shows its effect after world.step, so checks on clicks, drags and typing follow a
 * step. Local coordinates are relative to an element's pivot, with y pointing up.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/Texture.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/ui/Layout.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/ScrollView.h"
#include "engine/media/ui/Slider.h"

namespace engine {
namespace {

void expectNear(Vec2 a, Vec2 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

// Members are initialised in declaration order: world comes first because scope, input and ui are
// all made from it, and it is destroyed last for the same reason.
class UiTest : public ::testing::Test {
 protected:
  UiTest() : scope(world), input(Input::of(world)), ui(UiSystem::of(world)) {
    // Set before the canvas is laid out, because the canvas takes its size from the screen and the
    // elements resolve their anchors against the canvas.
    screen(world) = Screen{200, 100};
    canvasObject = &world.createObject("Canvas");
    canvas = &canvasObject->addComponent<Canvas>();
    Canvas::forceUpdateCanvases(world);
  }

  RectTransform& element(const char* name, Transform* parent = nullptr) {
    auto& o = world.createObject(name, parent ? parent : &canvasObject->transform());
    return o.addComponent<RectTransform>();
  }
  void click(Vec2 at) {
    // Down and up are both given before the single step, so the whole press and release has to be
    // handled within one frame.
    input.pointerDown(0, at);
    input.pointerUp(0, at);
    world.step(0.02f);
  }

  World world;
  WorldScope scope;
  Input& input;
  UiSystem& ui;
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

// Size is the anchor span of the parent plus sizeDelta. In case 3 the anchors span 200 x 100, and
// a delta of (-20, -10) leaves 180 x 90. The local position is the anchor point, measured from the
// canvas centre, plus the anchored offset. In case 2 the corner (100, 50) plus (-5, -5) gives (95,
// 45), and a pivot of (1, 1) puts the rectangle at (-40, -10) from there.
TEST_F(UiTest, AnchorsPivotAndSizeGiveRectAndPosition) {
  // The canvas covers the 200 x 100 screen; its local origin is the screen's centre.
  struct Case {
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
    Vec2 size, localPosition;
    UiRect rect;
    Vec2 screenPoint, localOfScreenPoint;
  };
  const std::vector<Case> cases = {
      {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {50, 20}, {10, 5}, {50, 20}, {10, 5}, {-25, -10, 50, 20}, {110, 55}, {0, 0}},
      {{0, 0}, {0, 0}, {0, 0}, {50, 20}, {0, 0}, {50, 20}, {-100, -50}, {0, 0, 50, 20}, {10, 5}, {10, 5}},
      {{1, 1}, {1, 1}, {1, 1}, {40, 10}, {-5, -5}, {40, 10}, {95, 45}, {-40, -10, 40, 10}, {195, 95}, {0, 0}},
      {{0, 0}, {1, 1}, {.5f, .5f}, {-20, -10}, {0, 0}, {180, 90}, {0, 0}, {-90, -45, 180, 90}, {0, 0}, {-100, -50}},
      {{0, 1}, {1, 1}, {.5f, 1}, {0, 30}, {0, 0}, {200, 30}, {0, 50}, {-100, -30, 200, 30}, {100, 80}, {0, -20}},
      {{.25f, 0}, {.75f, .5f}, {0, 0}, {0, 0}, {0, 0}, {100, 50}, {-50, -50}, {0, 0, 100, 50}, {75, 25}, {25, 25}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const Case& c = cases[i];
    RectTransform& r = element("e");
    r.setAnchors(c.anchorMin, c.anchorMax);
    r.setPivot(c.pivot);
    r.setSizeDelta(c.sizeDelta);
    r.setAnchoredPosition(c.anchored);
    expectNear(r.size(), c.size, "size");
    const Vec3 lp = r.transform().localPosition();
    expectNear({lp.x, lp.y}, c.localPosition, "local position");
    EXPECT_EQ(r.rect(), c.rect);
    // The anchored position has to survive the trip through the local position, whatever the
    // anchors and pivot are.
    expectNear(r.anchoredPosition(), c.anchored, "anchored position read back");
    Vec2 local;
    ASSERT_TRUE(screenPointToLocalPoint(r, c.screenPoint, nullptr, local));
    expectNear(local, c.localOfScreenPoint, "screen point in local space");
  }
}

TEST_F(UiTest, PivotChangeKeepsTheRectInPlaceAndScaleFactorShrinksUnits) {
  RectTransform& r = element("e");
  r.setSizeDelta({40, 20});
  // The pivot moves from the centre to the lower left corner, so the anchored position takes up
  // the shift of half the size, (-20, -10).
  r.setPivot({0, 0});
  EXPECT_EQ(r.rect(), (UiRect{0, 0, 40, 20}));
  expectNear(r.anchoredPosition(), {-20, -10}, "moved with the pivot");

  canvas->scaleFactor = 2;
  Canvas::forceUpdateCanvases(world);
  auto* root = canvasObject->getComponent<RectTransform>();
  expectNear(root->size(), {100, 50}, "canvas in scaled units");
  Vec2 local;
  // With two pixels a unit, the pivot at (-20, -10) from the centre lies at pixel (60, 30). Pixel
  // (140, 70) is 80 and 40 pixels further on, which makes (40, 20) units.
  ASSERT_TRUE(screenPointToLocalPoint(r, {140, 70}, nullptr, local));
  expectNear(local, {40, 20}, "one unit is two pixels");
}

// Where an element's corners are on the screen.
Vec2 screenMin(const RectTransform& r) {
  // The rectangle is relative to the pivot, so its corner goes through the transform. On this
  // canvas at scale factor 1 the result is in screen pixels, which the expectations below rely on.
  const Vec3 p = r.transform().transformPoint({r.rect().x, r.rect().y, 0});
  return {p.x, p.y};
}
Vec2 screenMax(const RectTransform& r) {
  const Vec3 p = r.transform().transformPoint({r.rect().max().x, r.rect().max().y, 0});
  return {p.x, p.y};
}

TEST_F(UiTest, ElementsKeepTheirAnchoredPlacesWhenTheirParentChanges) {
  // Placed while the screen is 200 x 100: a button in the top right corner, a panel stretched
  // over the screen less a 10 unit margin, and a label in the panel's lower left corner.
  RectTransform& corner = element("corner");
  corner.setAnchors({1, 1}, {1, 1});
  corner.setPivot({1, 1});
  corner.setSizeDelta({30, 10});
  corner.setAnchoredPosition({-5, -5});
  RectTransform& panel = element("panel");
  panel.setAnchors({0, 0}, {1, 1});
  // With the pivot in the middle the missing 20 units split evenly, 10 on either side.
  panel.setSizeDelta({-20, -20});
  RectTransform& label = element("label", &panel.transform());
  label.setAnchors({0, 0}, {0, 0});
  label.setPivot({0, 0});
  label.setSizeDelta({20, 8});
  label.setAnchoredPosition({2, 3});

  // Expected corners follow from the screen size alone: on a 640 wide screen the corner button
  // spans x 605 to 635. The label sits at the panel's margin plus its own offset, 10 + 2 and 10 +
  // 3.
  auto expectPlaced = [&](Vec2 screenSize, const char* what) {
    SCOPED_TRACE(what);
    expectNear(screenMax(corner), {screenSize.x - 5, screenSize.y - 5}, "corner stays in the corner");
    expectNear(screenMin(corner), {screenSize.x - 35, screenSize.y - 15}, "corner keeps its size");
    expectNear(screenMin(panel), {10, 10}, "panel keeps its margin");
    expectNear(screenMax(panel), {screenSize.x - 10, screenSize.y - 10}, "panel stretches");
    expectNear(screenMin(label), {12, 13}, "label stays in the stretched panel's corner");
  };
  expectPlaced({200, 100}, "as placed");

  screen(world) = Screen{640, 360};
  Canvas::forceUpdateCanvases(world);
  expectPlaced({640, 360}, "after the screen grew");

  screen(world) = Screen{120, 80};
  Canvas::forceUpdateCanvases(world);
  expectPlaced({120, 80}, "after the screen shrank");

  // A pivot change keeps the panel's rectangle, and so everything in it, where it is.
  const Vec2 labelBefore = screenMin(label);
  // The label is anchored to the panel's rectangle and not to its pivot, so its local position
  // must be adjusted when the pivot moves from the centre to the top left.
  panel.setPivot({0, 1});
  expectNear(screenMin(label), labelBefore, "label after the panel's pivot changed");
  expectNear(screenMin(panel), {10, 10}, "panel after its pivot changed");
}

TEST_F(UiTest, WorldSpaceCanvasConvertsThroughItsCamera) {
  auto& camObject = world.createObject("cam");
  auto& cam = camObject.addComponent<Camera>();
  // Ten units back along z with no rotation, the camera looks straight at the tag's origin.
  camObject.transform().setPosition({0, 0, -10});
  auto& label = world.createObject("tag");
  auto& c = label.addComponent<Canvas>();
  c.mode = CanvasMode::WorldSpace;
  c.eventCamera = Ref<Camera>(cam);
  auto* r = label.getComponent<RectTransform>();
  ASSERT_NE(r, nullptr);
  Vec2 local;
  ASSERT_TRUE(screenPointToLocalPoint(*r, {100, 50}, &cam, local));  // the screen's centre
  expectNear(local, {0, 0}, "centre of the screen hits the origin");
  // A quarter turn about y makes the canvas plane contain the centre ray, so there is no single
  // intersection and the conversion has to report failure.
  label.transform().setRotation(fromEuler(0, 90, 0));
  EXPECT_FALSE(screenPointToLocalPoint(*r, {100, 50}, &cam, local)) << "edge-on: no hit";
}

// The menu's alpha-tested buttons: a hit counts only where the sprite is visibly opaque.
class AlphaFilter : public Component, public HitTestFilter {
 public:
  // Maps the point from pivot-relative units to a fraction of the element, then into the sprite's
  // texel rectangle, then to texture coordinates. For the 100 x 50 button below, screen x 60 is
  // local -40, a fraction of 0.5 - 0.4 = 0.1 and, as the sprite covers the whole texture, u = 0.1,
  // which is transparent. Screen x 130 gives u = 0.8, which is opaque.
  bool AcceptsHit(Vec2 screenPoint, const Camera* cam) override {
    auto* image = getComponent<Image>();
    auto* rt = getComponent<RectTransform>();
    Vec2 local{};
    screenPointToLocalPoint(*rt, screenPoint, cam, local);
    const PixelRect s = image->sprite()->rect();
    const Texture& t = *image->sprite()->texture();
    const Vec2 size = rt->size();
    const float u = (s.x + (rt->pivot().x + local.x / size.x) * s.width) / t.width();
    const float v = (s.y + (rt->pivot().y + local.y / size.y) * s.height) / t.height();
    auto sample = t.getPixelBilinear(u, v);
    // A texture that refuses reads yields no sample and counts as not hit.
    return sample.ok() && sample->a > 0.1f;
  }
};

TEST_F(UiTest, FilteredButtonClicksOnlyWhereItsSpriteIsOpaque) {
  // Behind: a full-screen button. In front: a 100 x 50 button whose sprite is transparent on
  // its left half.
  RectTransform& back = element("back");
  back.setAnchors({0, 0}, {1, 1});
  back.setSizeDelta({0, 0});
  back.gameObject().addComponent<Image>();
  auto& backButton = back.gameObject().addComponent<Button>();

  // Created after the back button under the same parent, so it lies in front and is offered the
  // press first.
  RectTransform& front = element("front");
  front.setSizeDelta({100, 50});
  std::vector<Color> pixels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pixels.push_back(Color{1, 1, 1, x < 4 ? 0.0f : 1.0f});
  auto texture = std::make_shared<Texture>(8, 8, pixels);
  auto& image = front.gameObject().addComponent<Image>();
  image.setSprite(std::make_shared<Sprite>(texture));
  front.gameObject().addComponent<AlphaFilter>();
  auto& frontButton = front.gameObject().addComponent<Button>();

  int frontClicks = 0, backClicks = 0;
  frontButton.onClick.addListener([&] { ++frontClicks; });
  backButton.onClick.addListener([&] { ++backClicks; });

  struct Case {
    Vec2 at;
    int front, back;
  };
  // The front button spans x 50..150, y 25..75 on the screen.
  const std::vector<Case> cases = {
      {{130, 50}, 1, 0},  // opaque half
      {{60, 50}, 0, 1},   // transparent half: the press falls through
      {{10, 10}, 0, 1},   // outside the front button
  };
  for (const Case& c : cases) {
    frontClicks = backClicks = 0;
    click(c.at);
    EXPECT_EQ(frontClicks, c.front) << c.at.x;
    EXPECT_EQ(backClicks, c.back) << c.at.x;
  }

  // Pressed on the button and released off it: no click; nor while not interactable.
  frontClicks = 0;
  // The press is held over a step of its own so that pressed() can be seen before the release.
  input.pointerDown(0, {130, 50});
  world.step(0.02f);
  EXPECT_TRUE(frontButton.pressed());
  input.pointerUp(0, {190, 95});
  world.step(0.02f);
  frontButton.interactable = false;
  click({130, 50});
  EXPECT_EQ(frontClicks, 0);
}

TEST_F(UiTest, MaskAndSortOrderDecideWhatIsHit) {
  RectTransform& view = element("view");
  view.setSizeDelta({50, 50});
  view.gameObject().addComponent<RectMask>();
  RectTransform& item = element("item", &view.transform());
  // Centred on the screen, the item reaches from x 0 to 200 while the mask shows x 75 to 125.
  // Point 180 is therefore on the item but outside the mask, and nothing else lies there.
  item.setSizeDelta({200, 20});
  auto& itemImage = item.gameObject().addComponent<Image>();
  EXPECT_EQ(ui.raycast({100, 50}), &itemImage);
  EXPECT_EQ(ui.raycast({180, 50}), nullptr) << "clipped by the mask";

  auto& overlayObject = world.createObject("Overlay");
  auto& overlay = overlayObject.addComponent<Canvas>();
  overlay.sortOrder = 1;
  auto& cover = world.createObject("cover", &overlayObject.transform());
  cover.addComponent<RectTransform>().setSizeDelta({10, 10});
  auto& coverImage = cover.addComponent<Image>();
  Canvas::forceUpdateCanvases(world);
  EXPECT_EQ(ui.raycast({100, 50}), &coverImage);
  // An image that is no raycast target lets the ray through to the canvas below.
  coverImage.raycastTarget = false;
  EXPECT_EQ(ui.raycast({100, 50}), &itemImage);
}

TEST_F(UiTest, SliderKeepsItsValueInRangeInTheOrderOfSetting) {
  struct Case {
    bool maximumFirst;
    float maximum, value, expected;
  };
  // A value is clamped when it is set and the request is not remembered: 500 held at 1 stays 1
  // after the maximum rises to 1100. Lowering the maximum clamps again, so 0.8 becomes 0.5.
  const std::vector<Case> cases = {
      {true, 1100, 500, 500},
      {false, 1100, 500, 1},   // the value came first and was held at the old maximum 1
      {true, 10, 50, 10},
      {false, 0.5f, 0.8f, 0.5f},  // lowering the maximum pulls the value down
  };
  for (const Case& c : cases) {
    auto& s = world.createObject("slider").addComponent<Slider>();
    if (c.maximumFirst) {
      s.setMaxValue(c.maximum);
      s.setValue(c.value);
    } else {
      s.setValue(c.value);
      s.setMaxValue(c.maximum);
    }
    EXPECT_FLOAT_EQ(s.value(), c.expected) << c.maximumFirst << " " << c.maximum << " " << c.value;
  }
}

TEST_F(UiTest, SliderReportsChangesAndFollowsTheDrag) {
  RectTransform& r = element("slider");
  r.setSizeDelta({100, 10});
  r.gameObject().addComponent<Image>();
  auto& s = r.gameObject().addComponent<Slider>();
  s.setMaxValue(20);
  s.wholeNumbers = true;
  std::vector<float> seen;
  s.onValueChanged.addListener([&](float v) { seen.push_back(v); });
  // Rounded to 13, which is why setting 13 next is no change. The NaN that follows is refused
  // without an event.
  s.setValue(12.6f);
  s.setValue(13);  // no change: no event
  s.setValue(std::numeric_limits<float>::quiet_NaN());
  // (125 - 50) / 100 is 0.75 of the range up to 20, so 15. The later move to x 500 is clamped to
  // the end and gives 20.
  input.pointerDown(0, {125, 50});  // three quarters along (the slider spans x 50..150)
  world.step(0.02f);
  input.pointerMove(0, {500, 50});  // beyond the end
  input.pointerUp(0, {500, 50});
  world.step(0.02f);
  EXPECT_EQ(seen, (std::vector<float>{13, 15, 20}));
}

TEST_F(UiTest, InputFieldLimitsAndCleansText) {
  struct Case {
    int limit;
    std::string typed;
    std::string expected;
  };
  // The limit counts what remains after editing: in the last case the backspace takes the c away
  // before d and e arrive, so four characters stand against a limit of 5. A broken sequence costs
  // its own bytes and spares the readable character after it.
  const std::vector<Case> cases = {
      {0, "hello", "hello"},
      {3, "hello", "hel"},
      {16, "a\tb\x01" "c", "abc"},                // control characters never enter
      {3, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9"},  // characters, not bytes
      {0, "ab\xFF\xC3(cd", "ab(cd"},              // broken UTF-8 is dropped
      {0, "\xF0\x9F\x98\x80x\b\b", ""},           // backspace removes whole characters
      {0, "\xE0\x80\xAF", ""},                    // an overlong form is refused
      {5, "abc\bde", "abde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto& f = world.createObject("field").addComponent<InputField>();
    f.setCharacterLimit(c.limit);
    f.activate();
    input.typeText(c.typed);
    world.step(0.02f);
    EXPECT_EQ(f.text(), c.expected);
    // Takes this field out of play, so that text typed for the next case reaches the next field
    // alone.
    f.setEnabled(false);
  }
}

TEST_F(UiTest, InputFieldEventsAndCodeSetText) {
  RectTransform& r = element("field");
  r.setSizeDelta({100, 20});
  r.gameObject().addComponent<Image>();
  auto& f = r.gameObject().addComponent<InputField>();
  f.setCharacterLimit(4);
  std::vector<std::string> changes, ends;
  f.onValueChanged.addListener([&](std::string s) { changes.push_back(s); });
  f.onEndEdit.addListener([&](std::string s) { ends.push_back(s); });

  // The change event carries the text as cut to the limit, not the text passed in.
  f.setText("abcdef");  // code is held to the limit too
  EXPECT_EQ(f.text(), "abcd");
  f.setText("");
  click({100, 50});  // a press focuses it
  EXPECT_TRUE(f.isFocused());
  input.typeText("xy\nz");  // the line break ends editing; what follows is not typed
  world.step(0.02f);
  EXPECT_FALSE(f.isFocused());
  EXPECT_EQ(f.text(), "xy");
  EXPECT_EQ(changes, (std::vector<std::string>{"abcd", "", "xy"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"xy"}));
  input.typeText("q");  // not focused: ignored
  world.step(0.02f);
  EXPECT_EQ(f.text(), "xy");

  click({100, 50});
  // Ending an edit is reported even though the text did not change in it, hence the second "xy".
  click({5, 5});  // a press elsewhere ends editing
  EXPECT_FALSE(f.isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"xy", "xy"}));
}

TEST_F(UiTest, ScrollViewNormalisedPositionMovesTheContent) {
  RectTransform& view = element("scroll");
  view.setSizeDelta({100, 100});
  view.gameObject().addComponent<Image>();
  auto& scroll = view.gameObject().addComponent<ScrollView>();
  RectTransform& content = element("content", &view.transform());
  content.setAnchors({0, 1}, {1, 1});
  content.setPivot({0.5f, 1});
  content.setSizeDelta({0, 400});
  content.setAnchoredPosition({0, 0});
  scroll.content = Ref<RectTransform>(content);
  scroll.horizontal = false;

  // The content is 400 tall in a 100 tall view, which leaves 300 units of travel. Position 1 is an
  // anchored y of 0 and position 0 is 300, because the content moves up to show its lower end.
  EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1) << "content top at the viewport top";
  scroll.setVerticalNormalizedPosition(0);
  expectNear(content.anchoredPosition(), {0, 300}, "bottom of the content at the bottom");
  scroll.setVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.5f, 1e-5f);

  // Dragging down past the top stops at the top; the disabled axis does not move.
  input.pointerDown(0, {100, 50});
  // The pointer falls 1050 units while the content has 150 left to go, so it must stop at the top.
  // The 40 units sideways must have no effect.
  input.pointerMove(0, {140, -1000});
  input.pointerUp(0, {140, -1000});
  world.step(0.02f);
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1, 1e-5f);
  EXPECT_NEAR(content.anchoredPosition().x, 0, 1e-4f);
}

TEST_F(UiTest, VerticalLayoutStacksActiveChildrenAndFitsThem) {
  RectTransform& list = element("list");
  list.setAnchors({0, 1}, {0, 1});
  list.setPivot({0, 1});
  list.setSizeDelta({80, 0});
  auto& layout = list.gameObject().addComponent<VerticalLayout>();
  layout.padding = {5, 5, 10, 10};
  // Three active rows of 30 with two gaps of 4 and 10 of padding at either end make 118. The
  // inactive row takes neither height nor a gap.
  layout.spacing = 4;
  std::vector<RectTransform*> rows;
  for (int i = 0; i < 4; ++i) {
    RectTransform& row = element("row", &list.transform());
    row.setSizeDelta({20, 30});
    rows.push_back(&row);
  }
  rows[2]->gameObject().setActive(false);
  Canvas::forceUpdateCanvases(world);  // at once, not at the end of the frame

  EXPECT_FLOAT_EQ(list.size().y, 10 + 30 * 3 + 4 * 2 + 10);
  // Each top lies 34 below the one before, a row and a gap. The 0 stands at the inactive row's
  // index, which the loop skips.
  const std::vector<float> tops = {-10, -44, 0, -78};
  for (int i : {0, 1, 3}) {
    SCOPED_TRACE(i);
    const UiRect r = rows[i]->rect();
    const Vec3 p = rows[i]->transform().localPosition();
    EXPECT_NEAR(p.y + r.y + r.height, tops[i], 1e-4f);
    EXPECT_NEAR(p.x + r.x, 5, 1e-4f);
    EXPECT_NEAR(r.width, 70, 1e-4f) << "stretched across";
  }
}

TEST_F(UiTest, OutsideValuesAreIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  RectTransform& r = element("e");
  // A finite size to fall back on: the calls below must be refused whole. The 1 beside infinity,
  // for instance, must not become the height, which stays 10.
  r.setSizeDelta({10, 10});
  r.setAnchoredPosition({nan, 1});
  r.setPivot({nan, nan});
  r.setAnchors({nan, 0}, {1, 1});
  r.setSize({std::numeric_limits<float>::infinity(), 1});
  EXPECT_EQ(r.rect(), (UiRect{-5, -5, 10, 10}));
  Vec2 local;
  EXPECT_FALSE(screenPointToLocalPoint(r, {nan, 0}, nullptr, local));
  EXPECT_EQ(ui.raycast({nan, nan}), nullptr);
}

}  // namespace
}  // namespace engine

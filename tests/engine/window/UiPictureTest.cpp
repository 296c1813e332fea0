// The UI toolkit's pieces in the window: images with code-made textures (uploaded again when
// changed), masks that clip a scroll view's content, a slider's fill, a field's caret, aligned
// text.

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/RenderSystem.h"
#include "engine/media/render/Texture.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/ScrollView.h"
#include "engine/media/ui/Slider.h"
#include "tests/engine/window/Display.h"

namespace engine::test {
namespace {

class UiPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    window = openWindow(400, 300);
    ASSERT_TRUE(window);
    Input::of(world);
    UiSystem::of(world);
    world.addSystem<RenderSystem>();
    window->attach(world, false);
    canvas = &world.createObject("Canvas");
    canvas->addComponent<Canvas>();
  }
  // An element at a pixel rectangle (x, y: its lower-left corner) of its parent, or of the 400 x 300 screen.
  GameObject& element(const char* name, GameObject* parent, float x, float y, float w, float h) {
    GameObject& o = world.createObject(name, &(parent ? parent : canvas)->transform());
    auto& r = o.addComponent<RectTransform>();
    r.setAnchors({0, 0}, {0, 0});
    r.setPivot({0, 0});
    r.setSizeDelta({w, h});
    r.setAnchoredPosition({x, y});
    return o;
  }
  Picture draw() {
    frames(world, *window, 2);
    return grab(*window);
  }

  World world{{.catalog = nullptr, .settings = nullptr, .seed = 1, .name = "ui"}};
  WorldScope scope{world};
  std::unique_ptr<Window> window;
  GameObject* canvas = nullptr;
};

TEST_F(UiPicture, TexturesMasksSlidersCaretsAndAlignedText) {
  // A 2 x 1 texture: red on the left, blue on the right; drawn on 100 x 50 pixels.
  auto texture = std::make_shared<Texture>(2, 1, std::vector<Color>{Color::red(), Color::blue()});
  GameObject& picture = element("Picture", nullptr, 10, 240, 100, 50);
  picture.addComponent<Image>().setSprite(std::make_shared<Sprite>(texture));

  // A masked view of 100 x 60 whose content (a green block) reaches 60 pixels past its top.
  GameObject& view = element("View", nullptr, 150, 150, 100, 60);
  view.addComponent<RectMask>();
  GameObject& content = element("Content", &view, 0, 0, 100, 120);
  content.addComponent<Image>().color = Color::green();

  // A slider half full.
  GameObject& slider = element("Slider", nullptr, 10, 100, 200, 20);
  slider.addComponent<Slider>().setValue(0.5f);

  // A field being edited, its text in black on white.
  GameObject& field = element("Field", nullptr, 10, 20, 200, 30);
  field.addComponent<Image>().color = Color::white();
  auto& input = field.addComponent<InputField>();
  GameObject& label = element("Label", &field, 0, 0, 200, 30);
  auto& text = label.addComponent<Text>();
  text.color = Color::black();
  text.fontSize = 20;
  input.textComponent = text;
  input.setText("abc");
  input.activate();

  // Centred text in a box of its own.
  GameObject& centred = element("Centred", nullptr, 250, 20, 140, 40);
  auto& middle = centred.addComponent<Text>();
  middle.setText("mid");
  middle.alignment = TextAnchor::MiddleCenter;
  middle.fontSize = 20;

  Picture p = draw();
  p.save("");
  const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
  EXPECT_TRUE(near(p.at(20, 265), red, 30));
  EXPECT_TRUE(near(p.at(100, 265), blue, 30));

  EXPECT_TRUE(near(p.at(200, 180), green, 10)) << "inside the mask";
  EXPECT_FALSE(near(p.at(200, 240), green, 60)) << "above the mask: clipped";

  const Color32 fill = p.at(50, 110), track = p.at(170, 110);
  EXPECT_FALSE(near(fill, track, 40)) << "filled up to the middle";
  EXPECT_TRUE(near(p.at(100, 110), fill, 10));

  // The caret: a dark upright bar right after the text, in the field's white.
  int caretColumn = -1;
  for (int x = 11; x < 150 && caretColumn < 0; ++x) {
    int dark = 0;
    for (int y = 22; y < 48; ++y) dark += p.at(x, y).r < 60;
    if (dark >= 14) caretColumn = x;
  }
  EXPECT_GT(caretColumn, 20) << "after the three letters";
  EXPECT_LT(caretColumn, 80);

  // The centred text leaves both sides of its box empty, and has letters in the middle.
  const Color32 sky = p.at(395, 295);
  EXPECT_EQ(p.differing(250, 20, 30, 40, sky), 0);
  EXPECT_EQ(p.differing(360, 20, 30, 40, sky), 0);
  EXPECT_GT(p.differing(290, 25, 60, 30, sky), 20);

  // The texture changes in code: the picture follows on the next frame.
  texture->setPixel(0, 0, Color::green());
  p = draw();
  EXPECT_TRUE(near(p.at(20, 265), green, 30));
  // Closing the edit takes the caret away.
  input.deactivate();
  p = draw();
  for (int y = 22; y < 48; ++y) EXPECT_GT(p.at(caretColumn, y).r, 60) << y;
}

}  // namespace
}  // namespace engine::test

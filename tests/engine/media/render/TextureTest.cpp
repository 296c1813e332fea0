#include <gtest/gtest.h>

#include <limits>

#include "engine/media/render/Material.h"
#include "engine/media/render/Sprite.h"
#include "engine/media/render/Texture.h"

namespace engine {
namespace {

// 2x2: bottom row black, white; top row red (alpha 0), blue (alpha 0.5).
Texture quad(bool readable = true) {
  return Texture(2, 2, {Color{0, 0, 0, 1}, Color{1, 1, 1, 1}, Color{1, 0, 0, 0}, Color{0, 0, 1, 0.5f}}, readable);
}

void expectNear(Color got, Color want) {
  EXPECT_NEAR(got.r, want.r, 1e-5f);
  EXPECT_NEAR(got.g, want.g, 1e-5f);
  EXPECT_NEAR(got.b, want.b, 1e-5f);
  EXPECT_NEAR(got.a, want.a, 1e-5f);
}

TEST(TextureTest, BilinearSamplesBlendTexelCentresAndHoldEdges) {
  struct Case {
    float u, v;
    Color want;
  };
  const Case cases[] = {
      {0.25f, 0.25f, {0, 0, 0, 1}},            // centre of texel (0, 0)
      {0.75f, 0.25f, {1, 1, 1, 1}},            // centre of texel (1, 0)
      {0.25f, 0.75f, {1, 0, 0, 0}},            // centre of texel (0, 1)
      {0.5f, 0.25f, {0.5f, 0.5f, 0.5f, 1}},    // halfway along the bottom row
      {0.25f, 0.5f, {0.5f, 0, 0, 0.5f}},       // halfway up the left column
      {0.5f, 0.5f, {0.5f, 0.25f, 0.5f, 0.625f}},  // middle: mean of all four
      {0.0f, 0.0f, {0, 0, 0, 1}},              // corner holds the edge texel
      {1.0f, 1.0f, {0, 0, 1, 0.5f}},
      {-3.0f, 0.25f, {0, 0, 0, 1}},            // outside clamps
      {0.375f, 0.25f, {0.25f, 0.25f, 0.25f, 1}},  // a quarter of the way between centres
  };
  Texture t = quad();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "u=" << c.u << " v=" << c.v);
    auto got = t.getPixelBilinear(c.u, c.v);
    ASSERT_TRUE(got.ok());
    expectNear(*got, c.want);
  }
}

TEST(TextureTest, NanCoordinatesReadAsZero) {
  auto got = quad().getPixelBilinear(std::numeric_limits<float>::quiet_NaN(), 0.25f);
  ASSERT_TRUE(got.ok());
  expectNear(*got, {0, 0, 0, 1});
}

TEST(TextureTest, UnreadableTextureRefusesEveryReadWithItsMessage) {
  Texture t = quad(false);
  t.setName("ui-atlas");
  auto all = t.getPixels();
  auto one = t.getPixel(0, 0);
  auto sampled = t.getPixelBilinear(0.5f, 0.5f);
  EXPECT_FALSE(all.ok());
  EXPECT_FALSE(one.ok());
  EXPECT_FALSE(sampled.ok());
  EXPECT_NE(all.error().find("'ui-atlas' is not readable"), std::string::npos) << all.error();
  EXPECT_EQ(one.error(), all.error());
  EXPECT_EQ(sampled.error(), all.error());

  t.setReadable(true);
  auto again = t.getPixels();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->size(), 4u);
}

TEST(TextureTest, WritesStayInsideTheTexture) {
  Texture t(3, 2, Color::clear());
  t.setPixel(2, 1, Color::red());
  t.setPixel(3, 0, Color::blue());   // off the right edge: ignored
  t.setPixel(-1, 0, Color::blue());
  EXPECT_EQ(*t.getPixel(2, 1), Color::red());
  EXPECT_EQ(*t.getPixel(9, 9), Color::red());  // reads clamp to the edge
  EXPECT_EQ(*t.getPixel(0, 0), Color::clear());
  const Color wrongLength[2] = {};
  EXPECT_FALSE(t.setPixels(wrongLength));
  EXPECT_EQ(*t.getPixel(2, 1), Color::red());
  EXPECT_EQ(Texture(0, -4).width(), 1);
}

TEST(SpriteTest, WholeTextureOrPackedRegion) {
  auto tex = std::make_shared<Texture>(64, 32);
  EXPECT_EQ(Sprite(tex).rect(), (PixelRect{0, 0, 64, 32}));
  EXPECT_EQ(Sprite(tex, {8, 4, 16, 16}).rect(), (PixelRect{8, 4, 16, 16}));
  EXPECT_EQ(Sprite(nullptr).rect(), PixelRect{});
}

}  // namespace
}  // namespace engine

/*
 * Runs the window tests against one X server that is started before the first test and stopped
 * after the last. A test opens a window on it, steps a world with frames(), and reads the result
 * back with grab() to compare pixels or save them. Saved pictures take their names from the
 * running test.
 */
#include "tests/engine/window/Display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/media/window/Png.h"
#include "tests/engine/window/support/Xvfb.h"

namespace engine::test {

namespace {

namespace fs = std::filesystem;

std::string testName() {
  // Null while no test is running, hence the fallback name.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("window");
}

// One server for the whole test process.
class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.start(error, soundFile())) << error;
  }
  void TearDown() override { server_.stop(); }

 private:
  Xvfb server_;
};

// Registration happens during static initialisation, before the tests are run. GoogleTest owns the
// environment and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace

std::string outputDir() {
  const fs::path dir = fs::path(BLEEDOUT_TEST_OUTPUT_DIR);
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir.string();
}

// The process id keeps test processes that run side by side from writing to the same file.
std::string soundFile() { return (fs::path(outputDir()) / ("sound-" + std::to_string(getpid()) + ".raw")).string(); }

std::unique_ptr<Window> openWindow(int width, int height) {
  std::string error;
  auto w = Window::open({.width = width, .height = height, .hidden = false, .title = testName()}, error);
  EXPECT_TRUE(w) << error;
  return w;
}

Color32 Picture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // Four bytes per pixel, row by row: in a picture 640 wide, (2, 1) starts at byte (640 + 2) * 4 =
  // 2568.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool near(Color32 a, Color32 b, int t) {
  return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
}

int Picture::differing(int x, int y, int w, int h, Color32 background, int tolerance) const {
  int n = 0;
  // The box is clipped to the picture, so pixels outside it are not counted as differing.
  for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(width, x + w); ++i)
      if (!near(at(i, j), background, tolerance)) ++n;
  return n;
}

void Picture::save(const std::string& name) const {
  const std::string path = (fs::path(outputDir()) / (testName() + (name.empty() ? "" : "-" + name) + ".png")).string();
  EXPECT_TRUE(writePng(path, width, height, rgba)) << path;
}

Picture grab(const Window& window) {
  Picture p;
  p.width = window.width();
  p.height = window.height();
  window.readPixels(p.rgba);
  return p;
}

void frames(World& world, Window& window, int n) {
  for (int i = 0; i < n; ++i) {
    window.pumpEvents();
    world.step(1.0f / 60.0f);
    // The last frame is left unpresented for a grab() right after; with n = 1 nothing is
    // presented.
    if (i + 1 < n) window.present();
  }
}

}  // namespace engine::test

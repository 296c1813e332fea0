#include "tests/engine/window/Display.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <thread>

#include "engine/media/window/Png.h"

namespace engine::test {

namespace {

namespace fs = std::filesystem;

std::string testName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("window");
}

// Xvfb writes the display number it took to the pipe once it accepts connections.
class Xvfb : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      close(fds[0]);
      setpgid(0, 0);
      // The server ends with this process, however it ends, and keeps its talk to itself.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
      }
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-ac",
             "-noreset", "+extension", "GLX", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Generous: a loaded machine may take a while to start the server.
    while (poll(&p, 1, 60000) > 0) {
      char c;
      const ssize_t n = read(fds[0], &c, 1);
      if (n <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", soundFile().c_str(), 1);
    // The disk driver writes as fast as a real device plays, no faster.
    unsetenv("SDL_DISKAUDIODELAY");
  }
  void TearDown() override {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

[[maybe_unused]] ::testing::Environment* const kXvfb = ::testing::AddGlobalTestEnvironment(new Xvfb);

}  // namespace

std::string outputDir() {
  const fs::path dir = fs::path(BLEEDOUT_TEST_OUTPUT_DIR);
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir.string();
}

std::string soundFile() { return (fs::path(outputDir()) / ("sound-" + std::to_string(getpid()) + ".raw")).string(); }

std::unique_ptr<Window> openWindow(int width, int height) {
  std::string error;
  auto w = Window::open({.width = width, .height = height, .hidden = false, .title = testName()}, error);
  EXPECT_TRUE(w) << error;
  return w;
}

Color32 Picture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool near(Color32 a, Color32 b, int t) {
  return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
}

int Picture::differing(int x, int y, int w, int h, Color32 background, int tolerance) const {
  int n = 0;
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
    if (i + 1 < n) window.present();
  }
}

}  // namespace engine::test

// The game without a display: it says so and names the way to play without one.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace app {
namespace {

TEST(WindowEntry, WithoutADisplayTheGameExitsNamingHeadless) {
  FILE* p = popen("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " BLEEDOUT_BINARY " 2>&1", "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(out.find("bleedout: cannot open a window"), std::string::npos) << out;
  EXPECT_NE(out.find("--headless"), std::string::npos) << out;
}

}  // namespace
}  // namespace app

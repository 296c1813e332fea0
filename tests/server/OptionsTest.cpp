/*
 * Checks that the command line parser fills in defaults, takes given values, and reports unusable
 * input through its error text.
 */
#include <gtest/gtest.h>

#include "server/Options.h"

namespace server {
namespace {

TEST(ServerCommandLine, DefaultsAndValues) {
  auto d = parseCommandLine({});
  EXPECT_TRUE(d.error.empty());
  EXPECT_EQ(d.options.port, 7777);
  EXPECT_EQ(d.options.maxUsers, 20);
  EXPECT_EQ(d.options.timeoutSeconds, 20);
  // Port 0 is accepted here, while a user limit or timeout of 0 is refused below.
  auto v = parseCommandLine({"--bind", "127.0.0.1", "--port", "0", "--max-users", "3", "--timeout", "1.5"});
  EXPECT_TRUE(v.error.empty()) << v.error;
  EXPECT_EQ(v.options.bind, "127.0.0.1");
  EXPECT_EQ(v.options.port, 0);
  EXPECT_EQ(v.options.maxUsers, 3);
  EXPECT_EQ(v.options.timeoutSeconds, 1.5);
  EXPECT_EQ(parseCommandLine({"--host", "::1"}).options.bind, "::1");
}

TEST(ServerCommandLine, BadLinesAreRefusedWithAReason) {
  // 70000 exceeds the 16-bit port range, and nan needs its own care because it compares false with
  // any bound.
  const std::vector<std::vector<std::string>> bad = {
      {"--port"}, {"--port", "70000"}, {"--port", "x"}, {"--max-users", "0"}, {"--max-users", "-1"},
      {"--timeout", "nan"}, {"--timeout", "0"}, {"--bogus", "1"}, {"stray"}, {"--bind", ""},
  };
  for (auto& line : bad) EXPECT_FALSE(parseCommandLine(line).error.empty()) << line[0];
}

}  // namespace
}  // namespace server

// The game's command line: what it accepts and how it refuses the rest.

#include <gtest/gtest.h>

#include "apps/bleedout/Options.h"

namespace app {
namespace {

TEST(Options, AcceptedLines) {
  auto r = parseOptions({"--headless", "--server", "10.0.0.2:7777", "--data-dir", "/tmp/x"});
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.server, "10.0.0.2:7777");
  EXPECT_EQ(r.options.dataDir, "/tmp/x");
  auto empty = parseOptions({});
  EXPECT_EQ(empty.error, "");
  EXPECT_EQ(empty.options.server, "") << "no server named: the embedded one";
  EXPECT_FALSE(empty.options.dataDir);
}

TEST(Options, RefusedLines) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--server"}, "--server needs a value"},
      {{"--server", "host"}, "--server wants HOST:PORT, got 'host'"},
      {{"--server", "host:0"}, "--server wants HOST:PORT, got 'host:0'"},
      {{"--server", "host:70000"}, "--server wants HOST:PORT, got 'host:70000'"},
      {{"--server", ":7777"}, "--server wants HOST:PORT, got ':7777'"},
      {{"--server", "host:77x"}, "--server wants HOST:PORT, got 'host:77x'"},
      {{"--data-dir", ""}, "--data-dir needs a folder"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseOptions(c.args).error, c.error);
}

}  // namespace
}  // namespace app

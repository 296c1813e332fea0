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
  // The folder is tested as a truth value, which tells a missing --data-dir apart from one that
  // was given; the server has no such state and is compared as text.
  EXPECT_FALSE(empty.options.dataDir);
  EXPECT_EQ(empty.options.clients, 1);
  EXPECT_EQ(empty.options.seconds, 10);
  // Seconds may be a fraction while clients is a whole number. 2.5 has an exact binary form, so
  // the plain equality below needs no tolerance.
  auto play = parseOptions({"--headless", "--clients", "4", "--seconds", "2.5"});
  ASSERT_EQ(play.error, "");
  EXPECT_EQ(play.options.clients, 4);
  EXPECT_EQ(play.options.seconds, 2.5);
  EXPECT_EQ(empty.options.windowWidth, 1280);
  EXPECT_EQ(empty.options.windowHeight, 720);
  EXPECT_FALSE(empty.options.fullscreen);
  auto window = parseOptions({"--window", "1600x900", "--fullscreen"});
  ASSERT_EQ(window.error, "");
  EXPECT_EQ(window.options.windowWidth, 1600);
  EXPECT_EQ(window.options.windowHeight, 900);
  EXPECT_TRUE(window.options.fullscreen);
}

TEST(Options, RefusedLines) {
  struct Case {
    std::vector<std::string> args;
    // 0 and 65 clients and 86401 seconds lie one step outside their ranges, and 70000 does not fit
    // a 16-bit port. 1e999 overflows a double, and nan fails every ordered comparison, so a check
    // such as x <= 0 || x > 86400 would let it through. 2x, 77x and 1280x720x2 begin with a valid
    // value and catch a parser that ignores the rest.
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
      {{"--clients"}, "--clients needs a value"},
      {{"--clients", "0"}, "--clients wants a number from 1 to 64, got '0'"},
      {{"--clients", "65"}, "--clients wants a number from 1 to 64, got '65'"},
      {{"--clients", "2x"}, "--clients wants a number from 1 to 64, got '2x'"},
      {{"--clients", "-1"}, "--clients wants a number from 1 to 64, got '-1'"},
      {{"--seconds", "0"}, "--seconds wants a number of seconds above 0 up to 86400, got '0'"},
      {{"--seconds", "nan"}, "--seconds wants a number of seconds above 0 up to 86400, got 'nan'"},
      {{"--seconds", "inf"}, "--seconds wants a number of seconds above 0 up to 86400, got 'inf'"},
      {{"--seconds", "1e999"}, "--seconds wants a number of seconds above 0 up to 86400, got '1e999'"},
      {{"--seconds", ""}, "--seconds wants a number of seconds above 0 up to 86400, got ''"},
      {{"--seconds", "86401"}, "--seconds wants a number of seconds above 0 up to 86400, got '86401'"},
      {{"--window"}, "--window needs a value"},
      {{"--window", "1280"}, "--window wants WIDTHxHEIGHT, each from 160 to 16384, got '1280'"},
      {{"--window", "1280x"}, "--window wants WIDTHxHEIGHT, each from 160 to 16384, got '1280x'"},
      {{"--window", "x720"}, "--window wants WIDTHxHEIGHT, each from 160 to 16384, got 'x720'"},
      {{"--window", "100x720"}, "--window wants WIDTHxHEIGHT, each from 160 to 16384, got '100x720'"},
      {{"--window", "1280x99999"}, "--window wants WIDTHxHEIGHT, each from 160 to 16384, got '1280x99999'"},
      {{"--window", "-1280x720"}, "--window wants WIDTHxHEIGHT, each from 160 to 16384, got '-1280x720'"},
      {{"--window", "1280x720x2"}, "--window wants WIDTHxHEIGHT, each from 160 to 16384, got '1280x720x2'"},
  };
  // The whole text is compared, quoted argument included, so a reworded message or a changed limit
  // in the parser has to be changed here too.
  for (const Case& c : cases) EXPECT_EQ(parseOptions(c.args).error, c.error);
}

// --help explains every field of the headless line, in its order.
TEST(Options, HelpExplainsEveryFieldOfTheHeadlessLine) {
  const std::string help = usage();
  std::size_t last = 0;
  for (const char* field : {"client", "room", "spawned", "bodies", "pp", "matches", "drops"}) {
    // The line break, two spaces and trailing space pin the name to the start of a help entry, so
    // pp inside another word or client inside --clients does not count.
    const auto at = help.find(std::string("\n  ") + field + " ");
    // Stops at a missing field: npos is the largest size_t, so it would pass the order check and
    // then, kept in last, fail every field after it.
    ASSERT_NE(at, std::string::npos) << field;
    EXPECT_GT(at, last) << field;
    last = at;
  }
  // Options may stand anywhere in the help and in any order; only their presence is checked.
  for (const char* option : {"--server", "--data-dir", "--headless", "--clients", "--seconds", "--help"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace app

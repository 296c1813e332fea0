/*
 * Checks that log text is escaped, can be switched off and can be captured. The escape table is
 * tested directly, then one warning shows that logging applies the same rules. Messages are read
 * back through a ScopedLogCapture, which has to exist before the logging call whose lines a test
 * wants to see.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <thread>

namespace engine {
namespace {

TEST(Log, EscapesControlCharactersAndKeepsText) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The length 8 keeps the text after the NUL byte, which a plain literal would lose. The c1
  // literal is split after its \x9b because a hex escape takes as many hex digits as follow and
  // would swallow the 31.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"line\nforged [error] line", "line\\nforged [error] line"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"tab\tcr\rback\\slash", "tab\\tcr\\rback\\\\slash"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"naïve ✓ 🎯", "naïve ✓ 🎯"},
      {"c1 csi \xc2\x9b" "31m", "c1 csi \\xc2\\x9b31m"},
      {"bare \x9b and \xff and cut \xe2\x9c", "bare \\x9b and \\xff and cut \\xe2\\x9c"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
  };
  for (const Case& c : cases) EXPECT_EQ(log::escape(c.in), c.out) << c.out;

  ScopedLogCapture capture;
  log::warning("a\nb");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].level, LogLevel::Warning);
  EXPECT_EQ(capture.lines()[0].message, "a\\nb");
}

TEST(Log, OffSwitchSilencesEveryLevel) {
  ScopedLogCapture capture;
  log::setEnabled(false);
  log::info("i");
  log::warning("w");
  log::error("e");
  EXPECT_FALSE(log::enabled());
  log::setEnabled(true);
  // Messages logged while off are dropped, not held back until the switch goes on again.
  EXPECT_TRUE(capture.lines().empty());
  log::error("after");
  EXPECT_TRUE(capture.contains(LogLevel::Error, "after"));
}

TEST(Log, CaptureRestoresOuterSinkAndTakesLinesFromAnyThread) {
  ScopedLogCapture outer;
  {
    ScopedLogCapture inner;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < 500; ++i) log::info("thread " + std::to_string(t));
      });
    }
    // Joining first means no thread is still logging when the lines are counted: 4 threads of 500
    // give 2000.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(inner.lines().size(), 2000u);
  }
  log::info("outer again");
  ASSERT_EQ(outer.lines().size(), 1u);
  EXPECT_EQ(outer.lines()[0].message, "outer again");
}

}  // namespace
}  // namespace engine

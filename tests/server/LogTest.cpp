/*
 * Checks the text of log lines, the level read from a message's wording, and the throttle that
 * replaces floods with a count. Times are passed in as values, so no test waits or depends on the
 * clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "server/Log.h"

namespace server {
namespace {

TEST(ServerLog, LinesStartWithTheirUtcTimeAndLevel) {
  const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1767225599042));
  EXPECT_EQ(formatLogLine(LogLevel::Warn, "refused 1.2.3.4:5: user limit", at),
            "2025-12-31T23:59:59.042Z warn refused 1.2.3.4:5: user limit");
  EXPECT_EQ(formatLogLine(LogLevel::Info, "x", std::chrono::system_clock::time_point{}), "1970-01-01T00:00:00.000Z info x");
  EXPECT_EQ(levelOf("cut off 3 (1.2.3.4:5): malformed datagram"), LogLevel::Warn);
  EXPECT_EQ(levelOf("timed out 3 (1.2.3.4:5): nothing heard for 2.03 s"), LogLevel::Warn);
  EXPECT_EQ(levelOf("connect 3 from 1.2.3.4:5"), LogLevel::Info);
}

// A flood of one kind of line is cut to the first lines of each window and a count; other kinds
// go on as they come.
TEST(ServerLog, RepeatedLinesOfOneKindAreCountedInsteadOfWritten) {
  std::vector<std::string> out;
  LogThrottle throttle([&](std::string_view l) { out.emplace_back(l); }, 3, 10);
  double t = 0;
  // The addresses and ports differ, yet all 1000 lines count as one kind: three are written and
  // 997 counted. The loop ends near t = 1, well inside the window opened at 0.
  for (int i = 0; i < 1000; ++i, t += 0.001) throttle.line("refused 10.0.0." + std::to_string(i % 250) + ":" + std::to_string(i) + ": other protocol", t);
  throttle.line("room 'a b' created in eu by 7", t);
  throttle.line("room 'other' created in eu by 8", t);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[2], "refused 10.0.0.2:2: other protocol");
  EXPECT_EQ(out[4], "room 'other' created in eu by 8");
  throttle.tick(9.9);
  EXPECT_EQ(out.size(), 5u) << "the window is still open";
  throttle.tick(10.1);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[5], "... and 997 more like this in the last 10 s (refused 10.0.0.3:3: other protocol)");
  // The kind starts afresh.
  throttle.line("refused 10.0.0.1:1: other protocol", 11);
  EXPECT_EQ(out.size(), 7u);
  for (int i = 0; i < 5; ++i) throttle.line("cut off 4 (1.2.3.4:5): message rate", 12);
  // Three of the five lines were written, leaving 2 to report. The flush comes 2.5 s after they
  // began, which the line gives as 3 s. The refusal at 11 had nothing held back, so it adds no
  // line.
  throttle.flush(14.5);
  ASSERT_EQ(out.size(), 11u);
  EXPECT_EQ(out[10], "... and 2 more like this in the last 3 s (cut off 4 (1.2.3.4:5): message rate)");
}

}  // namespace
}  // namespace server

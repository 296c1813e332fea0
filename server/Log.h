#pragma once
// The server's log lines: a UTC time and a level before each, a cap on how many lines of one kind
// a flood can write, and writes that never hold up or stop the service.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

using LogSink = std::function<void(std::string_view)>;

enum class LogLevel { Info, Warn, Error };
const char* levelName(LogLevel level);
// The level of one of the service's own lines: refusals, cut-offs and drops are warnings.
LogLevel levelOf(std::string_view line);

// "2026-01-31T12:34:56.789Z LEVEL text"
std::string formatLogLine(LogLevel level, std::string_view text, std::chrono::system_clock::time_point at);

// Lets through the first `burst` lines of each kind (the line without its numbers and quoted
// names) in a window of `windowSeconds`; the rest are counted and reported in one line when the
// window ends: "... and N more like this in the last 10 s (an example)".
class LogThrottle {
 public:
  explicit LogThrottle(LogSink out, int burst = 100, double windowSeconds = 10);
  void line(std::string_view text, double now);
  // Reports the counts of windows that have ended; kinds that have gone quiet are forgotten.
  void tick(double now);
  // Reports every count now (when the service stops).
  void flush(double now);

  static std::string kindOf(std::string_view line);

 private:
  struct Kind {
    double windowStart = 0;
    int shown = 0;
    std::uint64_t left = 0;
    std::string example;
  };
  void report(Kind& k, double now);

  LogSink out_;
  int burst_;
  double window_;
  double lastTick_ = 0;
  std::unordered_map<std::string, Kind> kinds_;
};

// Writes lines to a file descriptor without ever blocking or failing the caller: a line that
// cannot go out now (the reader is slow or gone, the disk is full) is counted as lost, and the
// count is written once lines go out again.
class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) {}
  void write(std::string_view line);
  std::uint64_t lost() const { return lost_; }

 private:
  bool put(const std::string& text);
  int fd_;
  std::uint64_t lost_ = 0;
  std::uint64_t reportedLost_ = 0;
};

}  // namespace server

/*
 * Formats log lines, thins out floods and writes to a descriptor without waiting for room.
 * LogThrottle passes the first lines of each kind to its sink and sums up the rest; LineWriter
 * counts what it cannot write and says so before the next line that gets out. The throttle's line,
 * tick and flush must be given seconds from the same clock. Neither class locks, so calls from
 * several threads need outside locking.
 */
#include "server/Log.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

namespace server {

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
  }
  return "info";
}

LogLevel levelOf(std::string_view line) {
  // The last prefix is the one LogThrottle::report writes, so a summary is a warning even when the
  // lines it counts are not.
  for (std::string_view warn : {"refused ", "cut off ", "timed out ", "... and "})
    if (line.starts_with(warn)) return LogLevel::Warn;
  return LogLevel::Info;
}

std::string formatLogLine(LogLevel level, std::string_view text, std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  std::string out = stamp;
  out += levelName(level);
  out += ' ';
  out += text;
  return out;
}

LogThrottle::LogThrottle(LogSink out, int burst, double windowSeconds)
    : out_(std::move(out)), burst_(burst), window_(windowSeconds) {}

// Quotes switch the skipping on and off and are dropped themselves: user 'bob7' left 3 and user
// 'al' left 12 are one kind. An unpaired quote keeps the rest of the line out of the kind.
std::string LogThrottle::kindOf(std::string_view line) {
  std::string kind;
  bool quoted = false;
  for (char ch : line) {
    if (ch == '\'') quoted = !quoted;
    else if (!quoted && (ch < '0' || ch > '9')) kind += ch;
  }
  return kind;
}

void LogThrottle::line(std::string_view text, double now) {
  // Kinds come from the service's own fixed texts, so there are few; a cap keeps it so.
  constexpr std::size_t kMaxKinds = 256;
  std::string kind = kindOf(text);
  auto it = kinds_.find(kind);
  if (it == kinds_.end()) {
    // Past the cap, new kinds share this one entry, so the map holds at most 257.
    if (kinds_.size() >= kMaxKinds) kind = "...";
    it = kinds_.try_emplace(std::move(kind), Kind{now, 0, 0, {}}).first;
  }
  Kind& k = it->second;
  // The old window is summed up before its start moves, since report measures from it. With a
  // burst of 100, 250 lines in one window give 100 written and 150 counted.
  if (now - k.windowStart >= window_) {
    report(k, now);
    k.windowStart = now;
    k.shown = 0;
  }
  if (k.shown < burst_) {
    ++k.shown;
    out_(text);
    return;
  }
  if (k.left++ == 0) k.example = text;
}

void LogThrottle::report(Kind& k, double now) {
  if (k.left == 0) return;
  // Rounded up, at most the window and at least 1: with a 10 s window, a flush after 3.2 s says 4
  // and a line coming after 25 s says 10.
  const double seconds = std::max(1.0, std::ceil(std::min(window_, now - k.windowStart)));
  out_("... and " + std::to_string(k.left) + " more like this in the last " + std::to_string(static_cast<int>(seconds)) +
       " s (" + k.example + ")");
  k.left = 0;
  k.example.clear();
}

void LogThrottle::tick(double now) {
  if (now - lastTick_ < 0.1) return;
  lastTick_ = now;
  for (auto it = kinds_.begin(); it != kinds_.end();) {
    Kind& k = it->second;
    if (now - k.windowStart < window_) {
      ++it;
      continue;
    }
    report(k, now);
    // A new window starts with the next line of this kind.
    it = kinds_.erase(it);
  }
}

void LogThrottle::flush(double now) {
  for (auto& [kind, k] : kinds_) report(k, now);
}

bool LineWriter::put(const std::string& text) {
  // A pipe that has room for a whole line takes it in one write, so a line is written whole or not
  // at all; a reader that has stopped reading never blocks the service.
  pollfd p{fd_, POLLOUT, 0};
  if (poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT)) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void LineWriter::write(std::string_view line) {
  // The difference is what the log has not yet admitted: 5 lost and 2 reported gives a note of 3.
  // If the note fails, this line is lost too and the next note says 4.
  if (lost_ > reportedLost_) {
    const std::uint64_t lost = lost_;
    const std::string note = formatLogLine(LogLevel::Warn, "... " + std::to_string(lost - reportedLost_) +
                                                               " log lines could not be written",
                                           std::chrono::system_clock::now());
    if (!put(note + '\n')) {
      ++lost_;
      return;
    }
    reportedLost_ = lost;
  }
  std::string text(line);
  text += '\n';
  if (!put(text)) ++lost_;
}

}  // namespace server

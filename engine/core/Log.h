#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view toString(LogLevel level);

namespace log {

void info(std::string_view message);
void warning(std::string_view message);
void error(std::string_view message);
void write(LogLevel level, std::string_view message);

// The off switch silences every level, errors included.
void setEnabled(bool enabled);
bool enabled();

// Receives each message already escaped. An empty sink writes to stderr.
using Sink = std::function<void(LogLevel, std::string_view)>;
void setSink(Sink sink);

// Makes control characters and other non-printable bytes visible as \n, \t, \xHH so that outside
// text can neither forge log lines nor send escape sequences to a terminal.
std::string escape(std::string_view text);

namespace detail {
// Installs a sink and returns the one it replaced, in one step under the log's lock.
Sink exchangeSink(Sink sink);
}  // namespace detail

}  // namespace log

struct LogLine {
  LogLevel level;
  std::string message;
};

// Collects log lines while alive and restores the previous sink afterwards; for tests.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<LogLine> lines() const;
  // True when some line of that level contains the text.
  bool contains(LogLevel level, std::string_view text) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  log::Sink previous_;
};

}  // namespace engine

/*
 * Turns each message into escaped text and hands it to the installed sink, or to stderr when there
 * is none. The sink and the on/off switch live in one State: write tests the atomic switch before
 * doing any work, and the mutex is held both while a sink runs and while it is replaced.
 * ScopedLogCapture uses exchangeSink to divert messages into its own list and to put the old sink
 * back.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>

namespace engine {

std::string_view toString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

namespace log {
namespace {

// The log is the one process-wide service: a background network thread and every world share it.
struct State {
  std::mutex mutex;
  Sink sink;
  std::atomic<bool> enabled{true};
};

// A function-local static is built on first use, and once only even with several threads, so
// logging also works while other statics are being initialised.
State& state() {
  static State s;
  return s;
}

// Length of the well-formed UTF-8 sequence at the start of text, or 0. C1 controls (U+0080 to
// U+009F) count as not well formed because some terminals act on them even when UTF-8 encoded.
size_t utf8SequenceLength(std::string_view text) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // The text must not be empty, because its first byte is read at once.
  const unsigned char lead = at(0);
  size_t length = 0;
  char32_t point = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    point = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    point = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((at(i) & 0xc0) != 0x80) return 0;
    point = (point << 6) | (at(i) & 0x3f);
  }
  // Two-byte overlong forms need no test here, as the leads 0xc0 and 0xc1 were refused above. The
  // last limit drops C1: bytes c2 9b give 0x9b, below 0xa0, and return 0, while c2 a0 give 0xa0
  // and return 2.
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  const bool surrogate = point >= 0xd800 && point <= 0xdfff;
  if (overlong || surrogate || point > 0x10ffff || point < 0xa0) return 0;
  return length;
}

}  // namespace

std::string escape(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      if (const size_t length = utf8SequenceLength(text.substr(i)); length > 0) {
        out.append(text.substr(i, length));
        i += length;
        continue;
      }
    }
    ++i;
    switch (c) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      // Doubling the backslash keeps a backslash followed by n in the input distinct from a real
      // line break.
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    if (byte < 0x20 || byte >= 0x7f) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

void write(LogLevel level, std::string_view message) {
  State& s = state();
  if (!s.enabled.load(std::memory_order_relaxed)) return;
  const std::string text = escape(message);
  // The sink runs under this lock, so it must not log or change the sink itself: the mutex is not
  // recursive.
  std::lock_guard lock(s.mutex);
  if (s.sink) {
    s.sink(level, text);
  } else {
    const std::string_view name = toString(level);
    // %s prints the whole text because escape has turned any NUL byte into \x00.
    std::fprintf(stderr, "[%.*s] %s\n", static_cast<int>(name.size()), name.data(), text.c_str());
  }
}

void info(std::string_view message) { write(LogLevel::Info, message); }
void warning(std::string_view message) { write(LogLevel::Warning, message); }
void error(std::string_view message) { write(LogLevel::Error, message); }

void setEnabled(bool on) { state().enabled.store(on, std::memory_order_relaxed); }
bool enabled() { return state().enabled.load(std::memory_order_relaxed); }

void setSink(Sink sink) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}

namespace detail {
Sink exchangeSink(Sink sink) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::swap(s.sink, sink);
  return sink;
}
}  // namespace detail

}  // namespace log

ScopedLogCapture::ScopedLogCapture() {
  previous_ = log::detail::exchangeSink([this](LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(message)});
  });
}

// Taking the log's lock waits out a sink call in progress, so none can touch this object
// afterwards. Nested captures must end in reverse order, or the sink of a dead one would be put
// back.
ScopedLogCapture::~ScopedLogCapture() { log::detail::exchangeSink(std::move(previous_)); }

std::vector<LogLine> ScopedLogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool ScopedLogCapture::contains(LogLevel level, std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (const LogLine& line : lines_) {
    if (line.level == level && line.message.find(text) != std::string::npos) return true;
  }
  return false;
}

void ScopedLogCapture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace engine

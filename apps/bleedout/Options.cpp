#include "apps/bleedout/Options.h"

#include <charconv>

namespace app {
namespace {

bool validServer(const std::string& s) {
  const auto colon = s.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == s.size()) return false;
  int port = 0;
  const char* first = s.data() + colon + 1;
  const char* last = s.data() + s.size();
  auto [end, ec] = std::from_chars(first, last, port);
  return ec == std::errc() && end == last && port > 0 && port < 65536;
}

template <class T>
bool parseNumber(const std::string& s, T& out) {
  const char* last = s.data() + s.size();
  auto [end, ec] = std::from_chars(s.data(), last, out);
  return !s.empty() && ec == std::errc() && end == last;
}

}  // namespace

const char* usage() {
  return "usage: bleedout [--window WxH] [--fullscreen] [--server HOST:PORT] [--data-dir DIR]\n"
         "       bleedout --headless [--clients N] [--seconds S] [--server HOST:PORT] [--data-dir DIR]\n";
}

ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= args.size()) {
        r.error = std::string(name) + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    if (a == "--headless") {
      r.options.headless = true;
    } else if (a == "--help" || a == "-h") {
      r.options.help = true;
    } else if (a == "--data-dir") {
      const std::string* v = value("--data-dir");
      if (!v) return r;
      if (v->empty()) {
        r.error = "--data-dir needs a folder";
        return r;
      }
      r.options.dataDir = *v;
    } else if (a == "--clients") {
      const std::string* v = value("--clients");
      if (!v) return r;
      int n = 0;
      if (!parseNumber(*v, n) || n < 1 || n > kMaxClients) {
        r.error = "--clients wants a number from 1 to " + std::to_string(kMaxClients) + ", got '" + *v + "'";
        return r;
      }
      r.options.clients = n;
    } else if (a == "--seconds") {
      const std::string* v = value("--seconds");
      if (!v) return r;
      double seconds = 0;
      if (!parseNumber(*v, seconds) || !(seconds > 0) || seconds > kMaxSeconds) {
        r.error = "--seconds wants a number of seconds above 0, got '" + *v + "'";
        return r;
      }
      r.options.seconds = seconds;
    } else if (a == "--fullscreen") {
      r.options.fullscreen = true;
    } else if (a == "--window") {
      const std::string* v = value("--window");
      if (!v) return r;
      const auto x = v->find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !parseNumber(v->substr(0, x), w) || !parseNumber(v->substr(x + 1), h) ||
          w < kMinWindowSide || h < kMinWindowSide || w > kMaxWindowSide || h > kMaxWindowSide) {
        r.error = "--window wants WIDTHxHEIGHT, each from " + std::to_string(kMinWindowSide) + " to " +
                  std::to_string(kMaxWindowSide) + ", got '" + *v + "'";
        return r;
      }
      r.options.windowWidth = w;
      r.options.windowHeight = h;
    } else if (a == "--server") {
      const std::string* v = value("--server");
      if (!v) return r;
      if (!validServer(*v)) {
        r.error = "--server wants HOST:PORT, got '" + *v + "'";
        return r;
      }
      r.options.server = *v;
    } else {
      r.error = "unknown option '" + a + "'";
      return r;
    }
  }
  return r;
}

}  // namespace app

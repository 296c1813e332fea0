#include "server/Options.h"

#include <charconv>
#include <cmath>

namespace server {

namespace {
template <class T>
bool number(const std::string& s, T& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}
}  // namespace

const char* usage() {
  return "usage: bleedout-server [--bind ADDR] [--port P] [--max-users N] [--timeout S]\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine r;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      r.help = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      r.error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument '" + a + "'";
      return r;
    }
    const std::string& v = args[++i];
    if (a == "--bind" || a == "--host") {
      if (v.empty()) r.error = a + " needs an address";
      r.options.bind = v;
    } else if (a == "--port") {
      unsigned p = 0;
      if (!number(v, p) || p > 65535) r.error = "--port wants 0 to 65535, got '" + v + "'";
      r.options.port = static_cast<std::uint16_t>(p);
    } else if (a == "--max-users") {
      int n = 0;
      if (!number(v, n) || n < 1 || n > 4000) r.error = "--max-users wants 1 to 4000, got '" + v + "'";
      r.options.maxUsers = n;
    } else if (a == "--timeout") {
      double s = 0;
      if (!number(v, s) || !std::isfinite(s) || s < 0.1 || s > 3600) r.error = "--timeout wants 0.1 to 3600 seconds, got '" + v + "'";
      r.options.timeoutSeconds = s;
    } else {
      r.error = "unknown argument '" + a + "'";
    }
    if (!r.error.empty()) return r;
  }
  return r;
}

}  // namespace server

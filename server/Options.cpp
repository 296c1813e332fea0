/*
 * Turns the argument list into a CommandLine in one pass from left to right. It neither prints nor
 * exits, so the caller acts on help and error. Values are checked as they are read, the first
 * error ends the pass, and a repeated option keeps its last value.
 */
#include "server/Options.h"

#include <charconv>
#include <cmath>

namespace server {

namespace {
template <class T>
bool number(const std::string& s, T& out) {
  // from_chars takes no leading spaces or plus sign, and the end check refuses trailing text: 80x
  // stops at the x and fails. Empty and overflowing input gives an error code.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}
}  // namespace

const char* usage() {
  // The ranges and defaults are typed out by hand, so a change to a check in parseCommandLine or
  // to a default in ServerOptions needs one here too.
  return "usage: bleedout-server [options]\n"
         "  --bind ADDR            IPv4 address to listen on (default 0.0.0.0, every interface)\n"
         "  --port P               UDP port, 0 for any free one (default 7777)\n"
         "  --max-users N          connections over all regions, 1 to 4000 (default 20)\n"
         "  --timeout S            a client that sends nothing for S seconds is dropped within S + 1 s,\n"
         "                         0.1 to 3600 (default 20)\n"
         "  --max-pending N        connections one address may hold before they say hello,\n"
         "                         1 to 4000 (default 10)\n"
         "  --connect-rate N       new connections a second one address may open, in bursts of 2N,\n"
         "                         0.1 to 10000 (default 20)\n"
         "  --help                 this text\n"
         "Log lines go to standard output, each starting with its UTC time and level (info, warn,\n"
         "error); more than 100 lines of one kind in 10 s are counted instead of written.\n"
         "SIGINT and SIGTERM stop the server; SIGHUP, SIGPIPE, SIGUSR1 and SIGUSR2 are ignored.\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine r;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      // Parsing goes on after help, so help and an error can both be set.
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
      // The value is stored even when the check fails, 70000 as 4464, so the options count only
      // once error is known to be empty.
      if (!number(v, p) || p > 65535) r.error = "--port wants 0 to 65535, got '" + v + "'";
      r.options.port = static_cast<std::uint16_t>(p);
    } else if (a == "--max-users") {
      int n = 0;
      if (!number(v, n) || n < 1 || n > 4000) r.error = "--max-users wants 1 to 4000, got '" + v + "'";
      r.options.maxUsers = n;
    } else if (a == "--timeout") {
      double s = 0;
      // from_chars also reads nan, for which both comparisons are false, so isfinite has to catch
      // it.
      if (!number(v, s) || !std::isfinite(s) || s < 0.1 || s > 3600) r.error = "--timeout wants 0.1 to 3600 seconds, got '" + v + "'";
      r.options.timeoutSeconds = s;
    } else if (a == "--max-pending") {
      int n = 0;
      if (!number(v, n) || n < 1 || n > 4000) r.error = "--max-pending wants 1 to 4000, got '" + v + "'";
      r.options.maxPendingPerAddress = n;
    } else if (a == "--connect-rate") {
      double n = 0;
      if (!number(v, n) || !std::isfinite(n) || n < 0.1 || n > 10000) r.error = "--connect-rate wants 0.1 to 10000 a second, got '" + v + "'";
      r.options.connectsPerSecond = n;
    } else {
      r.error = "unknown argument '" + a + "'";
    }
    if (!r.error.empty()) return r;
  }
  return r;
}

}  // namespace server

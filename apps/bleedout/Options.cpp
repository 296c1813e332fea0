/*
 * Turns the argument list into an Options value or one line of error text, and holds the usage
 * text that callers print. parseOptions walks the arguments once, fetching an option's value
 * through a small lambda that also moves the loop index past it. Numbers go through parseNumber
 * and the server address through validServer, and a value reaches the result only after its checks
 * have passed. The first mistake ends the walk.
 */
#include "apps/bleedout/Options.h"

#include <charconv>

namespace app {
namespace {

// Splits at the last colon, so the host may hold colons itself: "[::1]:7000" gives port 7000. The
// host is only required to be non-empty; nothing is looked up here.
bool validServer(const std::string& s) {
  const auto colon = s.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == s.size()) return false;
  int port = 0;
  const char* first = s.data() + colon + 1;
  const char* last = s.data() + s.size();
  auto [end, ec] = std::from_chars(first, last, port);
  // Requiring the number to end at the string's end turns down "80x", and a port too large for an
  // int comes back as an error code.
  return ec == std::errc() && end == last && port > 0 && port < 65536;
}

// Accepts the string only if the whole of it is one number. On "12x" it returns false but has
// already put 12 in `out`, so callers parse into a local first.
template <class T>
bool parseNumber(const std::string& s, T& out) {
  const char* last = s.data() + s.size();
  auto [end, ec] = std::from_chars(s.data(), last, out);
  return !s.empty() && ec == std::errc() && end == last;
}

}  // namespace

// The limits and defaults in this text are typed by hand; change them together with the constants
// and initial values in Options.h.
const char* usage() {
  return "usage: bleedout [--window WxH] [--fullscreen] [--server HOST:PORT] [--data-dir DIR]\n"
         "       bleedout --headless [--clients N] [--seconds S] [--server HOST:PORT] [--data-dir DIR]\n"
         "  --server HOST:PORT  the room server (default: one started inside this process)\n"
         "  --data-dir DIR      where the profile lives (default $BLEEDOUT_DATA_DIR, else\n"
         "                      $XDG_DATA_HOME/bleedout or ~/.local/share/bleedout); one process at a time\n"
         "  --headless          no window: N clients (--clients, 1 to 64, default 1) each join a match,\n"
         "                      play S seconds (--seconds, above 0 up to 86400, default 10), leave and\n"
         "                      print one line each; without a data directory they use a temporary one\n"
         "  --window WxH        the window's size (default 1280x720, each side 160 to 16384)\n"
         "  --fullscreen        the window covers the screen\n"
         "  --help              this text\n"
         "The headless line: client=K room=NAME spawned=yes|no bodies=B pp=P matches=M drops=D\n"
         "deaths=D respawns=R lvl=L exp=E shard=S token=T\n"
         "  client    the client's number, from 0\n"
         "  room      the room it played in last, - for none\n"
         "  spawned   whether its body ever appeared in a match\n"
         "  bodies    the players' bodies it saw in its room when the time was up\n"
         "  pp        the match points it earned in its last match\n"
         "  matches   the matches it joined (again after a lost connection)\n"
         "  drops     the connections to the server it lost\n"
         "  deaths    the times its body died; respawns: the times it came back\n"
         "  lvl, exp, shard, token: its profile's level, experience and currencies at the end\n"
         "The exit status is 0 when every client joined a match and spawned, 1 otherwise; a client that\n"
         "cannot connect says why on standard error.\n";
}

// When `error` is set, the options hold only what came before the mistake, so check it first. A
// repeated option overrides the earlier one, and --help does not end the parse: "--help --foo" is
// still an error.
ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= args.size()) {
        r.error = std::string(name) + " needs a value";
        return nullptr;
      }
      // Takes the next argument whatever it looks like: in "--server --headless" the second word
      // becomes the address and then fails validServer.
      return &args[++i];
    };
    if (a == "--headless") {
      r.options.headless = true;
    } else if (a == "--help" || a == "-h") {
      r.options.help = true;
    } else if (a == "--data-dir") {
      const std::string* v = value("--data-dir");
      if (!v) return r;
      // A set dataDir wins over the environment variable in runHeadless, so an empty one would
      // hide a usable folder.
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
      // Written as !(seconds > 0) so that "nan", which parses as a double, is refused too; the
      // upper limit catches "inf".
      if (!parseNumber(*v, seconds) || !(seconds > 0) || seconds > kMaxSeconds) {
        r.error = "--seconds wants a number of seconds above 0 up to " + std::to_string(static_cast<int>(kMaxSeconds)) +
                  ", got '" + *v + "'";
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
      // The missing 'x' is tested first because the substr calls depend on its position.
      // "1280x720x2" fails, as the height part "720x2" is not a number.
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

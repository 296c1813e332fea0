#pragma once
// Command line of the game.

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  std::optional<std::string> dataDir;  // --data-dir DIR
  std::string server;                  // --server HOST:PORT; empty: an embedded server
  bool headless = false;               // --headless
  int clients = 1;                     // --clients N: headless clients in this process
  double seconds = 10;                 // --seconds S: how long each headless client plays
  int windowWidth = 1280;              // --window WxH
  int windowHeight = 720;
  bool fullscreen = false;             // --fullscreen
  bool help = false;                   // --help
};

inline constexpr int kMaxClients = 64;
inline constexpr double kMaxSeconds = 86400;
inline constexpr int kMinWindowSide = 160;
inline constexpr int kMaxWindowSide = 16384;

struct ParseResult {
  Options options;
  std::string error;  // empty when the line was understood
};

ParseResult parseOptions(const std::vector<std::string>& args);
const char* usage();

}  // namespace app

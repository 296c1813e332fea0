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
  bool help = false;                   // --help
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the line was understood
};

ParseResult parseOptions(const std::vector<std::string>& args);
const char* usage();

}  // namespace app

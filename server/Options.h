#pragma once
// Command line of the bleedout-server program.

#include <string>
#include <vector>

#include "server/ServerCore.h"

namespace server {

struct CommandLine {
  ServerOptions options;
  bool help = false;
  std::string error;  // empty when the line was understood
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
const char* usage();

}  // namespace server

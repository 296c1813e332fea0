// bleedout-server: the multiplayer service.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "server/Log.h"
#include "server/Options.h"
#include "server/Server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  server::CommandLine cl = server::parseCommandLine(args);
  if (cl.help) {
    std::cout << server::usage();
    return 0;
  }
  if (!cl.error.empty()) {
    std::cerr << cl.error << "\n" << server::usage();
    return 2;
  }
  // Only SIGINT and SIGTERM stop the service. Its log goes to standard output: a reader that goes
  // away (SIGPIPE) or a terminal that closes (SIGHUP) costs log lines, never the running rooms.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  for (int ignored : {SIGPIPE, SIGHUP, SIGUSR1, SIGUSR2}) std::signal(ignored, SIG_IGN);
  server::LineWriter out(STDOUT_FILENO);
  server::LineWriter err(STDERR_FILENO);
  auto write = [](server::LineWriter& to, server::LogLevel level, std::string_view line) {
    to.write(server::formatLogLine(level, line, std::chrono::system_clock::now()));
  };
  server::Server srv(cl.options, [&](std::string_view line) { write(out, server::levelOf(line), line); });
  std::string error;
  if (!srv.start(&error)) {
    write(err, server::LogLevel::Error, error);
    return 1;
  }
  write(out, server::LogLevel::Info, "listening on " + srv.address());
  write(out, server::LogLevel::Info,
        "socket buffers: receive " + std::to_string(srv.receiveBuffer() / 1024) + " KiB, send " +
            std::to_string(srv.sendBuffer() / 1024) + " KiB");
  while (!g_stop) srv.serviceOnce(20);
  srv.stop();
  write(out, server::LogLevel::Info, "stopped");
  return 0;
}

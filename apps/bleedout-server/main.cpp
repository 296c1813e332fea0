// bleedout-server: the multiplayer service.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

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
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  server::Server srv(cl.options, [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  std::string error;
  if (!srv.start(&error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::printf("listening on %s\n", srv.address().c_str());
  std::printf("socket buffers: receive %d KiB, send %d KiB\n", srv.receiveBuffer() / 1024, srv.sendBuffer() / 1024);
  std::fflush(stdout);
  while (!g_stop) srv.serviceOnce(20);
  srv.stop();
  std::printf("stopped\n");
  return 0;
}

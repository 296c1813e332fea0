// Fuzz entry point of the server's message handling, without sockets.
#include "server/ServerCore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  server::fuzzServerCore({data, size});
  return 0;
}

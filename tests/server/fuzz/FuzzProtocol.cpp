// Fuzz entry point of the protocol decoder: any bytes either decode into messages that encode
// and decode again to the same messages, or are refused; nothing crashes or hangs.
#include <cstdlib>

#include "engine/net/protocol/Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::net::proto;
  auto messages = decodeDatagram({data, size});
  if (!messages) return 0;
  std::vector<std::uint8_t> again;
  for (const Message& m : *messages)
    if (!encode(m, again)) std::abort();
  auto twice = decodeDatagram(again);
  if (!twice || *twice != *messages) std::abort();
  return 0;
}

// Writes the seed corpus of both fuzz entry points: every client message, alone and batched,
// and for the server each one wrapped in the driver's [head][length] framing.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/net/protocol/Protocol.h"

using namespace engine::net::proto;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  namespace fs = std::filesystem;
  const fs::path protoDir = argv[1], serverDir = argv[2];
  fs::create_directories(protoDir);
  fs::create_directories(serverDir);
  const std::vector<Message> all = {
      Hello{"1", "eu"}, JoinLobby{}, CreateRoom{"r2", "c", true, true, 2, true}, JoinRoom{"r", "c"},
      LeaveRoom{true}, RemoveCalls{100001, "B"}, StatsRequest{},
      Instantiate{0, "PP", {1, 2, 3}, {0, 0, 0, 1}, 0, {100001, 100002}},
      Call{0, 100001, "B", CallTarget::AllBufferedViaServer, {1.5f, std::int32_t{2}, std::string("x"), true}},
      Call{0, 5, "GetMessage", CallTarget::Others, {std::string("hi"), std::int32_t{0}}},
      Sync{100001, std::vector<std::uint8_t>(28, 0)}, Welcome{1}, Joined{"r", 4, 1, {{1, "a", "1"}}},
  };
  auto write = [](const fs::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  std::vector<std::uint8_t> batch, script;
  for (std::size_t i = 0; i < all.size(); ++i) {
    auto frame = encode(all[i]);
    write(protoDir / ("msg" + std::to_string(i)), frame);
    batch.insert(batch.end(), frame.begin(), frame.end());
    // Connection 1 (the room's creator) on the reliable channel, then connection 2.
    for (std::uint8_t head : {std::uint8_t{0}, std::uint8_t{1}}) {
      std::vector<std::uint8_t> s{head, static_cast<std::uint8_t>(frame.size()), static_cast<std::uint8_t>(frame.size() >> 8)};
      s.insert(s.end(), frame.begin(), frame.end());
      write(serverDir / ("msg" + std::to_string(i) + "-" + std::to_string(head)), s);
      script.insert(script.end(), s.begin(), s.end());
    }
  }
  write(protoDir / "batch", batch);
  write(serverDir / "script", script);
  // A pass that queues a call for connection 2, which then goes away before the pass sends.
  std::vector<std::uint8_t> held;
  auto chunk = [&](std::uint8_t head, const Message& m) {
    const auto frame = encode(m);
    held.insert(held.end(), {head, static_cast<std::uint8_t>(frame.size()), static_cast<std::uint8_t>(frame.size() >> 8)});
    held.insert(held.end(), frame.begin(), frame.end());
  };
  chunk(0, Instantiate{0, "PP", {}, {0, 0, 0, 1}, 0, {100001}});
  chunk(0x08, Call{0, 100001, "B", CallTarget::Others, {1.5f}});
  held.insert(held.end(), {0x31, 0, 0});
  chunk(0, StatsRequest{});
  write(serverDir / "held", held);
  std::printf("wrote %zu seeds\n", all.size());
  return 0;
}

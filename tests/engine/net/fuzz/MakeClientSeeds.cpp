// Writes the seed corpus of the client core's fuzz entry point: every message a service sends,
// calls and sync for the other player's body and the scene view, the local actions and a
// disconnect, each wrapped in the driver's [head][length] framing, and all of them in one script.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/net/protocol/Protocol.h"

using namespace engine::net::proto;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  namespace fs = std::filesystem;
  const fs::path dir = argv[1];
  fs::create_directories(dir);
  const std::vector<Message> all = {
      Welcome{1},
      RoomList{{{"r", 8, 2}, {"gone", 0, 0}}},
      Joined{"r", 4, 3, {{1, "a", "1"}, {3, "me", ""}}},
      JoinFailed{ErrorCode::RoomFull, "full"},
      CreateFailed{ErrorCode::RoomExists, "exists"},
      Left{},
      PlayerEntered{{4, "newcomer", "4"}},
      PlayerLeft{2},
      Refused{ErrorCode::CacheFull, "full"},
      Stats{1, 2, 3, 4, 5, 6},
      Instantiate{2, "Body", {1, 2, 3}, {0, 0, 0, 1}, 0, {200003, 200004}},
      Call{2, 200001, "Hit", CallTarget::All, {1.5f}},
      Call{2, 200002, "Own", CallTarget::Others, {std::int32_t{2}}},
      Call{2, 5, "Say", CallTarget::AllBufferedViaServer, {std::string("hi"), std::int32_t{0}}},
      Call{2, 5, "Quit", CallTarget::All, {}},
      Call{1, 5, "Flag", CallTarget::AllViaServer, {true}},
  };
  auto write = [](const fs::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  auto chunk = [](std::vector<std::uint8_t>& out, std::uint8_t head, const std::vector<std::uint8_t>& bytes) {
    out.insert(out.end(), {head, static_cast<std::uint8_t>(bytes.size()), static_cast<std::uint8_t>(bytes.size() >> 8)});
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  std::vector<std::uint8_t> script;
  int n = 0;
  auto seed = [&](std::uint8_t head, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> s;
    chunk(s, head, bytes);
    write(dir / ("seed" + std::to_string(n++)), s);
    chunk(script, head, bytes);
  };
  for (const Message& m : all) seed(0, encode(m));
  seed(1, encode(Sync{200001, std::vector<std::uint8_t>(28, 0)}));
  for (std::uint8_t action = 0; action < 8; ++action) seed(2, {action});
  seed(3, {static_cast<std::uint8_t>(DisconnectReason::RuleBroken)});
  write(dir / "script", script);
  std::printf("wrote %d seeds\n", n + 1);
  return 0;
}

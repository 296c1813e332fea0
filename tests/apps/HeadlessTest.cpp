// Headless play: clients that connect from the menu, tap the first server-list entry, play,
// leave and report one line each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "apps/bleedout/Headless.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "server/Server.h"

namespace app {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct DataDir {
  DataDir() {
    std::string pattern = (fs::temp_directory_path() / "bleedout-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~DataDir() { fs::remove_all(path); }
  fs::path path;
};

// A room server on a loopback port and a data directory for headless play against it.
struct Loopback {
  Loopback() : server([] {
      server::ServerOptions o;
      o.bind = "127.0.0.1";
      o.port = 0;
      return o;
    }()) {}
  Options options(int clients) const {
    Options o;
    o.headless = true;
    o.clients = clients;
    o.seconds = 1;
    o.server = "127.0.0.1:" + std::to_string(server.port());
    o.dataDir = dir.path.string();
    return o;
  }
  server::ServerThread server;
  DataDir dir;
};

TEST(Headless, FourClientsSpawnInOneRoomAndStoreTheirPoints) {
  Loopback loopback;
  ASSERT_TRUE(loopback.server.start());
  const DataDir& dir = loopback.dir;
  std::ostringstream out;
  EXPECT_EQ(runHeadless(loopback.options(4), out), 0) << out.str();

  const std::vector<std::string> report = lines(out.str());
  ASSERT_EQ(report.size(), 4u) << out.str();
  for (int k = 0; k < 4; ++k) {
    std::smatch m;
    const std::string& line = report[static_cast<std::size_t>(k)];
    ASSERT_TRUE(std::regex_match(
        line, m,
        std::regex(R"(client=(\d+) room=ffa dm 11 spawned=yes bodies=4 pp=(-?\d+) deaths=\d+ respawns=\d+ lvl=(\d+) exp=(\d+) shard=(\d+) token=(\d+))")))
        << line;
    EXPECT_EQ(m[1], std::to_string(k));
    // Each client has a profile of its own: the name it typed in the setup scene, an id, and
    // the points of its match collected in the menu, which the line reports.
    auto profile = engine::Settings::openFile(dir.path / ("client-" + std::to_string(k)) / "profile.dat");
    EXPECT_EQ(profile->getString("n"), "Headless" + std::to_string(k));
    EXPECT_EQ(profile->getString("id").size(), 24u);
    ASSERT_TRUE(profile->hasKey("pp")) << "stored when the match ended";
    EXPECT_EQ(profile->getInt("pp"), 0) << "collected";
    const int points = std::stoi(m[2].str());
    EXPECT_EQ(m[3].str(), std::to_string(profile->getInt("lvl")));
    EXPECT_EQ(m[4].str(), std::to_string(profile->getInt("exp")));
    EXPECT_EQ(m[5].str(), std::to_string(profile->getInt("shard")));
    EXPECT_EQ(m[6].str(), std::to_string(profile->getInt("token")));
    if (points < 1100) {
      EXPECT_EQ(profile->getInt("lvl"), 1);
      EXPECT_EQ(profile->getInt("exp"), std::max(points, 0));
      EXPECT_EQ(profile->getInt("shard"), std::max(points, 0) / 8);
    }
  }
}

TEST(Headless, ALaterRunKeepsTheProfileAndGoesStraightToTheMenu) {
  Loopback loopback;
  ASSERT_TRUE(loopback.server.start());
  std::string ids[2];
  for (std::string& id : ids) {
    std::ostringstream out;
    ASSERT_EQ(runHeadless(loopback.options(1), out), 0) << out.str();
    id = engine::Settings::openFile(loopback.dir.path / "profile.dat")->getString("id");
  }
  EXPECT_EQ(ids[0].size(), 24u);
  EXPECT_EQ(ids[1], ids[0]) << "the second run did not name itself again";
}

TEST(Headless, StoppedBeforeAnyoneSpawnedReportsAndFails) {
  Options options;
  options.headless = true;
  options.clients = 2;
  options.server = "127.0.0.1:no-port";
  std::ostringstream out;
  engine::ScopedLogCapture quiet;
  int frames = 0;
  EXPECT_EQ(runHeadless(options, out, [&] { return ++frames < 30; }), 1);
  // The clients named themselves in the setup scene before the frames ran out.
  EXPECT_EQ(lines(out.str()),
            (std::vector<std::string>{"client=0 room=- spawned=no bodies=0 pp=0 deaths=0 respawns=0 lvl=1 exp=0 shard=0 token=0",
                                      "client=1 room=- spawned=no bodies=0 pp=0 deaths=0 respawns=0 lvl=1 exp=0 shard=0 token=0"}));
}

TEST(Headless, TheProgramPlaysWithTheEmbeddedServerAndExitsWithZero) {
  FILE* p = popen(BLEEDOUT_BINARY " --headless --seconds 1 2>/dev/null", "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_TRUE(std::regex_match(out, std::regex("client=0 room=ffa dm 11 spawned=yes bodies=1 pp=-?\\d+ deaths=0 respawns=0 lvl=\\d+ exp=\\d+ shard=\\d+ token=\\d+\n"))) << out;
}

}  // namespace
}  // namespace app

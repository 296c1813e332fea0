// Headless play: clients that connect from the menu, tap the first server-list entry, play,
// leave and report one line each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "apps/bleedout/Headless.h"
#include "engine/net/protocol/Enet.h"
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

server::ServerOptions onLoopback(int maxUsers = 20) {
  server::ServerOptions o;
  o.bind = "127.0.0.1";
  o.port = 0;
  o.maxUsers = maxUsers;
  return o;
}

Options headlessAgainst(const std::string& server, const DataDir& dir, int clients = 1, double seconds = 1) {
  Options o;
  o.headless = true;
  o.clients = clients;
  o.seconds = seconds;
  o.server = server;
  o.dataDir = dir.path.string();
  return o;
}

// A room server on a loopback port and a data directory for headless play against it.
struct Loopback {
  Loopback() : server(onLoopback()) {}
  Options options(int clients) const { return headlessAgainst("127.0.0.1:" + std::to_string(server.port()), dir, clients); }
  server::ServerThread server;
  DataDir dir;
};

// Runs the program through the shell and returns its exit status and standard output.
struct ProgramRun {
  int status = -1;
  std::string out;
};
ProgramRun runProgram(const std::string& command) {
  ProgramRun r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) r.out += buf;
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A service that speaks another protocol: it sends every connection away as the room server does
// a client of another version.
class OtherProtocol {
 public:
  OtherProtocol() {
    engine::net::ensureEnet();
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    host_ = enet_host_create(&a, 8, 2, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port = bound.port;
    thread_ = std::thread([this] {
      while (!stop_) {
        ENetEvent ev;
        if (enet_host_service(host_, &ev, 2) <= 0) continue;
        if (ev.type == ENET_EVENT_TYPE_CONNECT)
          enet_peer_disconnect(ev.peer, static_cast<enet_uint32>(engine::net::proto::DisconnectReason::ProtocolVersion));
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
      }
    });
  }
  ~OtherProtocol() {
    stop_ = true;
    thread_.join();
    enet_host_destroy(host_);
  }
  std::uint16_t port = 0;

 private:
  ENetHost* host_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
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
        std::regex(R"(client=(\d+) room=ffa dm 11 spawned=yes bodies=4 pp=(-?\d+) matches=1 drops=0 deaths=\d+ respawns=\d+ lvl=(\d+) exp=(\d+) shard=(\d+) token=(\d+))")))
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
  std::ostringstream out, messages;
  engine::ScopedLogCapture quiet;
  int frames = 0;
  EXPECT_EQ(runHeadless(options, out, [&] { return ++frames < 30; }, messages), 1);
  // The clients named themselves in the setup scene before the frames ran out.
  EXPECT_EQ(lines(out.str()),
            (std::vector<std::string>{"client=0 room=- spawned=no bodies=0 pp=0 matches=0 drops=0 deaths=0 respawns=0 lvl=1 exp=0 shard=0 token=0",
                                      "client=1 room=- spawned=no bodies=0 pp=0 matches=0 drops=0 deaths=0 respawns=0 lvl=1 exp=0 shard=0 token=0"}));
}

// The server goes away in the middle of the match and comes back on its port: each client loses
// its connection, connects again, searches again from the menu and plays its second match.
TEST(Headless, AClientThatLosesItsMatchSearchesAgainAndCountsIt) {
  server::ServerOptions o = onLoopback();
  std::mutex mutex;
  int roomsMade = 0;
  auto log = [&](std::string_view line) {
    std::lock_guard lock(mutex);
    if (line.find("created in") != std::string_view::npos) ++roomsMade;
  };
  auto server = std::make_unique<server::ServerThread>(o, log);
  ASSERT_TRUE(server->start());
  o.port = server->port();
  DataDir dir;
  const Options options = headlessAgainst("127.0.0.1:" + std::to_string(o.port), dir, 2, 12);
  // Counted in frames of play, so that a slow machine keeps the order of events.
  int frames = 0, madeAt = -1;
  auto script = [&] {
    ++frames;
    std::lock_guard lock(mutex);
    if (madeAt < 0 && roomsMade == 1) madeAt = frames;
    if (madeAt >= 0 && frames == madeAt + 240) server.reset();
    if (frames == madeAt + 300) {
      server = std::make_unique<server::ServerThread>(o, log);
      EXPECT_TRUE(server->start());
    }
    return true;
  };
  std::ostringstream out;
  engine::ScopedLogCapture quiet;
  EXPECT_EQ(runHeadless(options, out, script), 0) << out.str();
  const std::vector<std::string> report = lines(out.str());
  ASSERT_EQ(report.size(), 2u) << out.str();
  for (const std::string& line : report)
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(spawned=yes bodies=2 pp=-?\d+ matches=2 drops=1 )"))) << line;
}

// A client that cannot connect gives up after its tries and says why; the run fails.
TEST(Headless, AConnectionThatFailsNamesItsCause) {
  OtherProtocol other;
  server::ServerThread fullServer(onLoopback(0));
  ASSERT_TRUE(fullServer.start());
  struct Case {
    std::string server;
    const char* cause;
  };
  const std::vector<Case> cases = {
      {"nosuchhost.invalid:7777", "the service could not be reached"},
      {"127.0.0.1:9", "the service could not be reached"},  // nothing answers there
      {"127.0.0.1:" + std::to_string(other.port), "the service speaks another protocol"},
      {"127.0.0.1:" + std::to_string(fullServer.port()), "the service is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    DataDir dir;
    std::ostringstream out, messages;
    engine::ScopedLogCapture quiet;
    EXPECT_EQ(runHeadless(headlessAgainst(c.server, dir), out, {}, messages), 1);
    EXPECT_EQ(messages.str(), "bleedout: client 0 gives up on " + c.server + " after 3 tries: " + c.cause +
                                  "\nbleedout: client 0 never joined a match: " + c.cause + " (" + c.server + ")\n");
    EXPECT_TRUE(std::regex_match(out.str(), std::regex("client=0 room=- spawned=no .* matches=0 drops=0 .*\n"))) << out.str();
  }
}

// Under the server's own limits for one address, thirty clients of one process all get in.
TEST(Headless, ThirtyClientsOfOneAddressPlayUnderTheServersDefaults) {
  server::ServerThread server(onLoopback(30));
  ASSERT_TRUE(server.start());
  DataDir dir;
  std::ostringstream out;
  engine::ScopedLogCapture quiet;
  EXPECT_EQ(runHeadless(headlessAgainst("127.0.0.1:" + std::to_string(server.port()), dir, 30), out), 0) << out.str();
  const std::vector<std::string> report = lines(out.str());
  ASSERT_EQ(report.size(), 30u) << out.str();
  for (const std::string& line : report) EXPECT_NE(line.find(" spawned=yes "), std::string::npos) << line;
}

// Beyond the 20 users of a server started on its own, the embedded one takes every client asked for.
TEST(Headless, TheEmbeddedServerTakesEveryClientAskedFor) {
  DataDir dir;
  const ProgramRun r = runProgram(BLEEDOUT_BINARY " --headless --clients 24 --seconds 1 --data-dir " + dir.path.string() + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> report = lines(r.out);
  ASSERT_EQ(report.size(), 24u) << r.out;
  for (const std::string& line : report) EXPECT_NE(line.find(" spawned=yes "), std::string::npos) << line;
}

// One process at a time on a data directory: a second, windowed or headless, says so and exits
// while the first plays on.
TEST(Headless, ASecondProcessOnTheDataDirectoryIsTurnedAway) {
  DataDir dir;
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(BLEEDOUT_BINARY, "bleedout", "--headless", "--seconds", "600", "--data-dir", dir.path.c_str(), nullptr);
    _exit(127);
  }
  // Locked once the first holds it.
  bool held = false;
  for (int i = 0; i < 3000 && !held; ++i) {
    const int fd = open((dir.path / ".lock").c_str(), O_RDWR);
    if (fd >= 0) {
      held = flock(fd, LOCK_EX | LOCK_NB) != 0;
      close(fd);
    }
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(held);
  for (const char* mode : {"", " --headless --seconds 1"}) {
    SCOPED_TRACE(mode);
    const ProgramRun second = runProgram(BLEEDOUT_BINARY + std::string(mode) + " --data-dir " + dir.path.string() + " 2>&1");
    EXPECT_EQ(second.status, 1) << second.out;
    EXPECT_NE(second.out.find("the data directory " + dir.path.string() + " is in use by another bleedout process"),
              std::string::npos) << second.out;
  }
  kill(first, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status)) << status;
}

// Headless play keeps its profile where BLEEDOUT_DATA_DIR says, as the windowed game does.
TEST(Headless, TheDataDirectoryOfTheEnvironmentIsHonoured) {
  DataDir dir;
  const ProgramRun r = runProgram("BLEEDOUT_DATA_DIR=" + dir.path.string() + " " BLEEDOUT_BINARY " --headless --seconds 1 2>/dev/null");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir.path / "profile.dat"));
}

// A temporary data directory of a killed run (its lock held by nobody) is removed by the next
// run; one of a run that still lives is left alone, and the run removes its own.
TEST(Headless, TemporaryDirectoriesOfKilledRunsAreRemoved) {
  DataDir tmp;
  const fs::path stale = tmp.path / "bleedout-Ab12Cd";
  const fs::path live = tmp.path / "bleedout-Ef34Gh";
  const fs::path other = tmp.path / "bleedout-other-dir";
  for (const fs::path& d : {stale, live, other}) {
    fs::create_directories(d / "client-0");
    std::FILE* f = std::fopen((d / ".lock").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  const int held = open((live / ".lock").c_str(), O_RDWR);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const ProgramRun r = runProgram("TMPDIR=" + tmp.path.string() + " " BLEEDOUT_BINARY " --headless --seconds 1 2>/dev/null");
  close(held);
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp.path)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bleedout-Ef34Gh", "bleedout-other-dir"}));
}

TEST(Headless, TheProgramPlaysWithTheEmbeddedServerAndExitsWithZero) {
  FILE* p = popen(BLEEDOUT_BINARY " --headless --seconds 1 2>/dev/null", "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_TRUE(std::regex_match(out, std::regex("client=0 room=ffa dm 11 spawned=yes bodies=1 pp=-?\\d+ matches=1 drops=0 deaths=0 respawns=0 lvl=\\d+ exp=\\d+ shard=\\d+ token=\\d+\n"))) << out;
}

}  // namespace
}  // namespace app

// The bleedout-server program as an operator runs it: its signals, its log, its command line, and
// what one host that floods it leaves to the others.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "server/ServerCore.h"

namespace server {
namespace {

namespace proto = engine::net::proto;
using test::RawClient;

// The real program with its standard output and error read into lines by a thread of their own.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      close(out[0]);
      close(err[0]);
      std::vector<char*> argv{const_cast<char*>("bleedout-server")};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(BLEEDOUT_SERVER_PATH, argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    reader_ = std::thread([this] { read(); });
  }
  ~ServerProcess() {
    if (!waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    stopReading_ = true;
    if (reader_.joinable()) reader_.join();
    if (out_ >= 0) close(out_);
    close(err_);
  }

  // The port from the "listening on" line; 0 when the program ended without one.
  std::uint16_t port() {
    std::uint16_t port = 0;
    waitForLine([&](const std::string& l) {
      std::smatch m;
      if (!std::regex_search(l, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+)$)"))) return false;
      port = static_cast<std::uint16_t>(std::stoi(m[1]));
      return true;
    });
    return port;
  }
  // Waits (a generous bound) for a line that `match` accepts; false when none came.
  bool waitForLine(const std::function<bool(const std::string&)>& match, int seconds = 30) {
    for (int i = 0; i < seconds * 100; ++i) {
      {
        std::lock_guard lock(mutex_);
        for (auto& l : lines_)
          if (match(l)) return true;
        if (ended_) return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Stops reading standard output and closes it: the log's reader has gone away.
  void dropOutput() {
    std::lock_guard lock(mutex_);
    dropped_ = true;
  }
  void signal(int signal) { kill(pid_, signal); }
  int stop(int signal = SIGTERM) {
    kill(pid_, signal);
    return wait();
  }
  // Waits for the program to end and for the last of its output.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    reader_.join();
    return status;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::size_t outputBytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  void read() {
    std::string partial[2];
    char buf[65536];
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (dropped_ && out_ >= 0) {
          close(out_);
          out_ = -1;
        }
      }
      pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      const int n = poll(fds, 2, 10);
      if (n < 0) break;
      bool open = false;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0) continue;
        if (!(fds[i].revents & (POLLIN | POLLHUP))) {
          open = true;
          continue;
        }
        const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
        if (got <= 0) continue;
        open = true;
        std::lock_guard lock(mutex_);
        bytes_ += static_cast<std::size_t>(got);
        partial[i].append(buf, static_cast<std::size_t>(got));
        for (std::size_t nl; (nl = partial[i].find('\n')) != std::string::npos;) {
          lines_.push_back(partial[i].substr(0, nl));
          partial[i].erase(0, nl + 1);
        }
      }
      if (!open || stopReading_) break;
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  bool waited_ = false;
  std::thread reader_;
  std::atomic<bool> stopReading_{false};
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::size_t bytes_ = 0;
  bool dropped_ = false;
  bool ended_ = false;
};

bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// A client that is in and answers: it said hello and gets its stats back.
void expectServes(std::uint16_t port) {
  RawClient c(port);
  ASSERT_TRUE(c.enter("", false));
  c.send(proto::StatsRequest{});
  EXPECT_TRUE(c.waitFor<proto::Stats>());
}

// A closed terminal, a stray user signal or a log reader that goes away costs log lines at most,
// never the rooms: the program goes on serving and still stops cleanly on SIGTERM.
TEST(ServerProgram, HangupUserSignalsAndALostLogReaderDoNotStopIt) {
  ServerProcess server({"--bind", "127.0.0.1", "--port", "0"});
  const std::uint16_t port = server.port();
  ASSERT_NE(port, 0);
  RawClient stays(port);
  ASSERT_TRUE(stays.enter("r", true));
  for (int signal : {SIGHUP, SIGUSR1, SIGUSR2, SIGPIPE}) {
    server.signal(signal);
    expectServes(port);
  }
  server.dropOutput();
  // Every connection is logged, now into a pipe that nobody reads.
  for (int i = 0; i < 3; ++i) expectServes(port);
  stays.send(proto::StatsRequest{});
  ASSERT_TRUE(stays.waitFor<proto::Stats>());
  EXPECT_FALSE(stays.disconnected);
  const int status = server.stop();
  EXPECT_TRUE(exitedWith(status, 0)) << "status " << status;
}

TEST(ServerProgram, EveryLineStartsWithItsUtcTimeAndLevel) {
  ServerProcess server({"--bind", "127.0.0.1", "--port", "0"});
  const std::uint16_t port = server.port();
  ASSERT_NE(port, 0);
  expectServes(port);
  {
    RawClient old(port, proto::kProtocolVersion - 1);
    ASSERT_TRUE(old.waitDisconnected());
  }
  ASSERT_TRUE(server.waitForLine([](const std::string& l) { return l.find("disconnect") != std::string::npos; }));
  ASSERT_TRUE(exitedWith(server.stop(), 0));
  const std::regex format(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (info|warn|error) \S.*)");
  const std::vector<std::string> lines = server.lines();
  ASSERT_GE(lines.size(), 5u);
  for (const std::string& l : lines) EXPECT_TRUE(std::regex_match(l, format)) << l;
  auto has = [&](const std::string& level, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(" " + level + " ") == 24 && l.find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(has("info", "listening on 127.0.0.1:"));
  EXPECT_TRUE(has("warn", ": other protocol"));
  EXPECT_TRUE(has("info", "stopped"));
}

TEST(ServerProgram, CannotBindSaysWhy) {
  ServerProcess first({"--bind", "127.0.0.1", "--port", "0"});
  const std::uint16_t port = first.port();
  ASSERT_NE(port, 0);
  ServerProcess second({"--bind", "127.0.0.1", "--port", std::to_string(port)});
  EXPECT_TRUE(exitedWith(second.wait(), 1));
  EXPECT_TRUE(second.waitForLine([&](const std::string& l) {
    return std::regex_search(l, std::regex("Z error cannot bind 127\\.0\\.0\\.1:" + std::to_string(port) + ": Address already in use$"));
  })) << (second.lines().empty() ? "" : second.lines().back());
}

TEST(ServerProgram, HelpExplainsEveryOptionAndItsDefault) {
  ServerProcess help({"--help"});
  EXPECT_TRUE(exitedWith(help.wait(), 0));
  help.waitForLine([](const std::string& l) { return l.find("SIGHUP") != std::string::npos; }, 5);
  std::string text;
  for (auto& l : help.lines()) text += l + "\n";
  for (const char* option : {"--bind ADDR", "--port P", "--max-users N", "--timeout S", "--max-pending N", "--connect-rate N"}) {
    const auto at = text.find(std::string("  ") + option);
    ASSERT_NE(at, std::string::npos) << option;
    const auto next = text.find("\n  --", at + 1);
    EXPECT_NE(text.substr(at, next - at).find("(default "), std::string::npos) << option;
  }
  for (const char* word : {"SIGHUP", "SIGTERM", "UTC", "10 s"}) EXPECT_NE(text.find(word), std::string::npos) << word;
}

// A client that stops answering is dropped within the timeout and a second, as the timeout
// option says, measured by the server between the last it heard and the drop.
TEST(ServerProgram, DropsASilentClientWithinItsTimeoutAndASecond) {
  constexpr double kTimeout = 2;
  ServerProcess server({"--bind", "127.0.0.1", "--port", "0", "--timeout", "2"});
  const std::uint16_t port = server.port();
  ASSERT_NE(port, 0);
  RawClient a(port);
  ASSERT_TRUE(a.enter("r", true));
  {
    RawClient frozen(port);
    ASSERT_TRUE(frozen.enter("r", false));
    ASSERT_TRUE(a.waitFor<proto::PlayerEntered>());
    // Never serviced again: no acknowledgements, no goodbye.
    ASSERT_TRUE(a.pumpUntil([&] { return a.count<proto::PlayerLeft>() > 0; }, std::chrono::seconds(60)));
  }
  std::smatch m;
  std::string found;
  ASSERT_TRUE(server.waitForLine([&](const std::string& l) {
    found = l;
    return std::regex_search(l, m, std::regex(R"(warn timed out \d+ \(127\.0\.0\.1:\d+\): nothing heard for ([0-9.]+) s)"));
  })) << found;
  EXPECT_LE(std::stod(m[1]), kTimeout + 1) << found;
  EXPECT_GE(std::stod(m[1]), kTimeout) << found;
}

// Flooders from one host, as fast as the server lets them: half connect with this protocol and
// send random bytes, half with no protocol version; each connects again the moment it is let go.
class Flood {
 public:
  Flood(std::uint16_t port, const char* from, int peers) {
    engine::net::ensureEnet();
    ENetAddress local{};
    enet_address_set_host(&local, from);
    host_ = enet_host_create(&local, static_cast<std::size_t>(peers), proto::kChannelCount, 0, 0);
    enet_address_set_host(&server_, "127.0.0.1");
    server_.port = port;
    for (int i = 0; i < peers; ++i) connect(i);
    thread_ = std::thread([this] { run(); });
  }
  ~Flood() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
  }
  std::atomic<int> endings{0};  // connections the server has ended

 private:
  void connect(int i) {
    ENetPeer* p = enet_host_connect(host_, &server_, proto::kChannelCount, i % 2 ? proto::kProtocolVersion : 0);
    if (p) p->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(i));
  }
  void run() {
    std::mt19937 random(7);
    while (!stop_) {
      ENetEvent ev;
      if (enet_host_service(host_, &ev, 1) <= 0) continue;
      do {
        const int i = static_cast<int>(reinterpret_cast<std::uintptr_t>(ev.peer->data));
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
          std::vector<std::uint8_t> junk(64);
          for (auto& b : junk) b = static_cast<std::uint8_t>(random());
          enet_peer_send(ev.peer, proto::kReliableChannel, enet_packet_create(junk.data(), junk.size(), ENET_PACKET_FLAG_RELIABLE));
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
          ++endings;
          connect(i);
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
          enet_packet_destroy(ev.packet);
        }
      } while (enet_host_check_events(host_, &ev) > 0);
    }
  }
  ENetHost* host_ = nullptr;
  ENetAddress server_{};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One host cannot lock the others out, nor fill the disk with the log of it: with the program's
// defaults, two clients of another host get in and play while 50 peers flood it.
TEST(ServerProgram, OneHostsFloodLeavesThePlacesAndTheLogToTheOthers) {
  ServerProcess server({"--bind", "127.0.0.1", "--port", "0"});
  const std::uint16_t port = server.port();
  ASSERT_NE(port, 0);
  const auto floodStart = std::chrono::steady_clock::now();
  Flood flood(port, "127.0.0.2", 50);
  ASSERT_TRUE(RawClient(port).pumpUntil([&] { return flood.endings > 100; }, std::chrono::seconds(60)));
  RawClient a(port), b(port);
  ASSERT_TRUE(a.enter("r", true)) << "reason " << a.reason;
  ASSERT_TRUE(b.enter("r", false)) << "reason " << b.reason;
  ASSERT_TRUE(a.waitFor<proto::PlayerEntered>());
  b.send(proto::Call{0, 1, "B", proto::CallTarget::Others, {1.5f}});
  ASSERT_TRUE(a.waitFor<proto::Call>());
  // A long flood: a thousand connections refused or cut off.
  ASSERT_TRUE(a.pumpUntil([&] { return flood.endings > 1000; }, std::chrono::seconds(120)));
  EXPECT_FALSE(a.disconnected);
  EXPECT_FALSE(b.disconnected);
  flood.stop();
  const auto windows = 1 + std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - floodStart).count() / 10;
  ASSERT_TRUE(exitedWith(server.stop(), 0));
  // Each kind of line comes at most a hundred times in ten seconds, then as one count: a handful
  // of kinds, far below a line for each of the thousands of connections.
  EXPECT_LT(server.outputBytes(), static_cast<std::size_t>(windows) * 100 * 1024) << server.lines().size() << " lines";
  const auto lines = server.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return std::regex_search(l, std::regex(R"(warn \.\.\. and \d+ more like this in the last \d+ s \()"));
  }));
}

}  // namespace
}  // namespace server

// bleedout-load: runs many clients of the real multiplayer client against a room server and
// reports what the server relays, how fast, and at what cost.
//
//   bleedout-load [--server HOST:PORT] --clients N --rooms M --seconds S [--warmup W]
//                 [--workers K] [--drain D]
//
// The clients are spread over worker processes, each stepping its clients' worlds in turn on one
// thread. Every client sends its transform sync at 20 Hz (45-byte messages, unreliable) and two
// remote calls a second (29 bytes, reliable) to the others of its room. After the warm-up, the
// messages sent in the measured window are counted at their senders and at their receivers, and
// each receipt is timed from the send time the message carries. Without --server, a server runs
// in a process of the generator's own.

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LoadShared.h"
#include "LoadWorker.h"
#include "engine/core/World.h"
#include "engine/net/NetworkClient.h"
#include "server/Server.h"

namespace {

using namespace load;

// The zeros for clients, rooms and seconds are not usable defaults: parse refuses them, which
// makes these three options mandatory.
struct Options {
  std::string server;
  int clients = 0;
  int rooms = 0;
  double seconds = 0;
  double warmup = 5;
  double drain = 2;
  int workers = 0;  // 0: chosen from the number of clients and cores
};

const char* kUsage =
    "usage: bleedout-load [--server HOST:PORT] --clients N --rooms M --seconds S [--warmup W] [--workers K] "
    "[--drain D]\n";

// Returns nothing both for --help and for a mistake; main tells them apart by `error`, which is
// empty for --help.
std::optional<Options> parse(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      error.clear();
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = "missing value after " + a;
      return std::nullopt;
    }
    const std::string v = argv[++i];
    char* end = nullptr;
    const double num = std::strtod(v.c_str(), &end);
    // The whole value must be one finite number. The empty check is needed because strtod on ""
    // stops at the terminator, which looks like a complete read.
    const bool isNum = end && *end == '\0' && !v.empty() && std::isfinite(num);
    // --server comes before the number test since its value is text. Everything after it is
    // numeric, so an unknown option with a text value is reported as "not a number". Whole-number
    // options drop the fraction: 2.9 becomes 2.
    if (a == "--server") o.server = v;
    else if (!isNum) error = "not a number: " + a + " " + v;
    else if (a == "--clients") o.clients = static_cast<int>(num);
    else if (a == "--rooms") o.rooms = static_cast<int>(num);
    else if (a == "--seconds") o.seconds = num;
    else if (a == "--warmup") o.warmup = num;
    else if (a == "--drain") o.drain = num;
    else if (a == "--workers") o.workers = static_cast<int>(num);
    else error = "unknown option " + a;
    if (!error.empty()) return std::nullopt;
  }
  // Also rules out zero rooms before the next test divides by them.
  if (o.clients < 2 || o.rooms < 1 || o.clients < 2 * o.rooms) error = "need at least two clients per room";
  else if (o.clients / o.rooms > 255) error = "at most 255 clients per room";
  else if (o.seconds <= 0 || o.warmup < 0 || o.drain < 0.1) error = "need --seconds above 0, --warmup 0 or more";
  else if (o.workers < 0) error = "--workers must be 0 (automatic) or more";
  if (!error.empty()) return std::nullopt;
  return o;
}

// Everything the processes share, in one anonymous shared mapping made before the forks.
struct Shared {
  Schedule schedule;
  WorkerSlot slots[1];  // really `workers` of them
};

Shared* mapShared(int workers) {
  // Shared already contains one slot, so four workers need room for three more. There is at least
  // one worker, as parse insists on a room.
  const std::size_t bytes = sizeof(Shared) + sizeof(WorkerSlot) * static_cast<std::size_t>(workers - 1);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* s = new (p) Shared;
  // Starts at 1 because constructing Shared has built slot 0.
  for (int i = 1; i < workers; ++i) new (&s->slots[i]) WorkerSlot;
  return s;
}

// Set by the signal handler in the forked server process; the parent's copy stays 0.
volatile sig_atomic_t g_stopServer = 0;

// A server of the generator's own, for runs without --server (and the smoke run in CI).
pid_t startServer(Shared& shared, int clients) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  signal(SIGTERM, [](int) { g_stopServer = 1; });
  server::ServerOptions o;
  o.bind = "127.0.0.1";
  // Port 0 lets the system pick a free one, which the parent learns through the shared schedule.
  o.port = 0;
  // The places above the client count leave room for the probe, which connects as well: 200
  // clients give 208.
  o.maxUsers = clients + 8;
  // Every client comes from this one address, all at once.
  o.maxPendingPerAddress = o.maxUsers;
  // The default pace of connecting could hold back clients that all arrive together, so it is
  // raised to the full user count.
  o.connectsPerSecond = o.maxUsers;
  server::Server srv(o);
  if (!srv.start()) _exit(1);
  // Doubles as the signal that the server is up: the parent polls until this is no longer 0.
  shared.schedule.serverPort.store(srv.port());
  while (!g_stopServer) srv.serviceOnce(20);
  srv.stop();
  // Leaves without returning into main, whose remaining code belongs to the parent.
  _exit(0);
}

std::string fmtRate(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}
// Takes microseconds: 1234 prints as "1.234 ms".
std::string ms(std::uint64_t us) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f ms", static_cast<double>(us) / 1000.0);
  return b;
}

// One client in the parent that only asks the server for its statistics.
class Probe {
 public:
  explicit Probe(const std::string& address) : world_(engine::WorldOptions{nullptr, nullptr, 1, "probe"}) {
    engine::WorldScope scope(world_);
    net_ = &engine::net::NetworkClient::attach(world_);
    net_->settings().serverAddress = address;
    net_->settings().gameVersion = "load";
    net_->settings().timeoutSeconds = 20;
    net_->connectUsingSettings();
  }
  // Waits up to `waitMs` for traffic, then steps the world by the real time since the last call.
  // It must be called regularly, since the probe has no other code that moves its connection
  // along.
  void pump(int waitMs) {
    engine::net::NetworkClient* one[] = {net_};
    engine::net::NetworkClient::waitForTraffic(one, std::chrono::milliseconds(waitMs), ready_);
    const std::int64_t now = nowMicros();
    world_.step(static_cast<float>(static_cast<double>(now - last_) / 1e6));
    last_ = now;
  }
  bool connected() const { return net_->isConnected(); }
  // The callback keeps references to both arguments, so they must outlive the reply. `at` is the
  // time the reply arrived, not the time of asking.
  void askStats(std::optional<engine::net::proto::Stats>& into, std::int64_t& at) {
    net_->requestStats([&into, &at](const engine::net::proto::Stats& s) {
      into = s;
      at = nowMicros();
    });
  }

 private:
  engine::World world_;
  engine::net::NetworkClient* net_ = nullptr;
  std::vector<char> ready_;
  std::int64_t last_ = nowMicros();
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto parsed = parse(argc, argv, error);
  if (!parsed) {
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  const Options opt = *parsed;
  // hardware_concurrency may return 0 when the count is unknown.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // One worker per 64 clients, rounded up, leaving two cores free where possible: 200 clients on 8
  // cores give (200 + 63) / 64 = 4 workers. The inner max keeps clamp's upper bound from falling
  // below its lower one.
  int workers = opt.workers > 0 ? opt.workers : std::clamp((opt.clients + 63) / 64, 1, std::max(1, cores - 2));
  workers = std::min(workers, opt.rooms);  // a room's clients share a worker

  Shared* shared = mapShared(workers);
  if (!shared) {
    std::perror("mmap");
    return 1;
  }
  Schedule& schedule = shared->schedule;

  pid_t serverPid = -1;
  std::string address = opt.server;
  if (address.empty()) {
    serverPid = startServer(*shared, opt.clients);
    // Ten seconds for the port to appear; a server that fails to start leaves it at 0.
    const std::int64_t until = nowMicros() + 10'000'000;
    while (schedule.serverPort.load() == 0 && nowMicros() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (schedule.serverPort.load() == 0) {
      std::fprintf(stderr, "the generator's own server did not start\n");
      kill(serverPid, SIGKILL);
      return 1;
    }
    address = "127.0.0.1:" + std::to_string(schedule.serverPort.load());
  }

  // Rooms of N/M clients (the first N%M one larger), dealt to the workers in turn.
  std::vector<WorkerPlan> plans(static_cast<std::size_t>(workers));
  // Part of every room name, so that runs against the same standing server are unlikely to meet in
  // one room.
  const std::string run = std::to_string(nowMicros() % 1'000'000'000);
  for (int r = 0; r < opt.rooms; ++r) {
    // 10 clients in 4 rooms make rooms of 3, 3, 2 and 2.
    RoomPlan room{"load " + run + " " + std::to_string(r), opt.clients / opt.rooms + (r < opt.clients % opt.rooms ? 1 : 0)};
    // With 5 rooms and 2 workers, the first gets rooms 0, 2 and 4 and the second gets 1 and 3.
    plans[static_cast<std::size_t>(r % workers)].rooms.push_back(room);
  }
  std::vector<pid_t> pids;
  for (int w = 0; w < workers; ++w) {
    WorkerPlan& p = plans[static_cast<std::size_t>(w)];
    p.server = address;
    p.seed = 1000003ull * static_cast<std::uint64_t>(w + 1);
    // The child works on its own copy of the plan; only the schedule and its slot are shared with
    // the parent.
    const pid_t pid = fork();
    if (pid == 0) {
      runWorker(p, schedule, shared->slots[w]);
      _exit(0);
    }
    pids.push_back(pid);
  }

  // Ends a child: asked first, killed if it has not ended within the grace time.
  auto reap = [](pid_t pid, int signal) {
    // Signal 0 means the child has been told to end in another way, as the workers are by the
    // abort flag.
    if (signal) kill(pid, signal);
    const std::int64_t until = nowMicros() + 10'000'000;
    // waitpid gives 0 only while the child runs. A child already collected by the set-up loop
    // gives -1, which ends this wait as well.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
      if (nowMicros() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  auto stopAll = [&] {
    // Raised before the first wait so that all workers can wind down at the same time. The server
    // goes last, while no worker needs it any more.
    schedule.abort.store(1);
    for (pid_t p : pids) reap(p, 0);
    if (serverPid > 0) reap(serverPid, SIGTERM);
  };
  auto slotState = [&](int w) { return static_cast<WorkerState>(shared->slots[w].state.load()); };
  auto firstFailure = [&]() -> const char* {
    for (int w = 0; w < workers; ++w)
      if (slotState(w) == WorkerState::Failed) return shared->slots[w].error;
    return nullptr;
  };

  std::printf("bleedout-load: %d clients in %d rooms against %s%s, %d worker processes, warm-up %.1f s, measuring %.1f s\n",
              opt.clients, opt.rooms, address.c_str(), serverPid > 0 ? " (started by the generator)" : "", workers,
              opt.warmup, opt.seconds);
  // Shows the line before the long set-up even when standard output is a pipe.
  std::fflush(stdout);

  int status = 0;
  {
    // Made after the last fork, so no child inherits its connection. The block around it ends the
    // probe before the closing stopAll stops the server.
    Probe probe(address);
    // Set-up: every worker connects its clients, fills its rooms and sees every body.
    const std::int64_t setupEnd = nowMicros() + 240'000'000;
    for (;;) {
      probe.pump(20);
      int ready = 0;
      for (int w = 0; w < workers; ++w) ready += slotState(w) == WorkerState::Ready ? 1 : 0;
      // Looked at before the exit check below, so that a worker that recorded a reason is reported
      // with it rather than as merely ended.
      if (const char* why = firstFailure()) {
        std::fprintf(stderr, "set-up failed: %s\n", why);
        status = 1;
        break;
      }
      // The probe must be connected too, or there would be no server statistics to compare.
      if (ready == workers && probe.connected()) break;
      for (pid_t p : pids)
        if (waitpid(p, nullptr, WNOHANG) == p) {
          std::fprintf(stderr, "a worker process ended during set-up\n");
          status = 1;
        }
      if (status == 0 && nowMicros() > setupEnd) {
        std::fprintf(stderr, "set-up did not finish in 240 s%s\n", probe.connected() ? "" : " (the probe is not connected)");
        status = 1;
      }
      if (status != 0) break;
    }
    if (status != 0) {
      stopAll();
      return status;
    }

    // A start 200 ms ahead gives the workers time to notice it. With a warm-up of 5 s, 10 s
    // measured and a drain of 2 s, the window runs from 5 to 15 s after `go` and the drain ends at
    // 17 s.
    const std::int64_t go = nowMicros() + 200'000;
    schedule.windowStart = go + static_cast<std::int64_t>(opt.warmup * 1e6);
    schedule.windowEnd = schedule.windowStart + static_cast<std::int64_t>(opt.seconds * 1e6);
    schedule.drainEnd = schedule.windowEnd + static_cast<std::int64_t>(opt.drain * 1e6);
    // Stored last: a worker that sees `go` must find the three times above already filled in.
    schedule.go.store(go);

    std::optional<engine::net::proto::Stats> before, after;
    std::int64_t beforeAt = 0, afterAt = 0;
    bool askedBefore = false, askedAfter = false;
    // Five seconds past the drain for a late reply; without both replies the report merely lacks
    // the server's cost.
    const std::int64_t statsDeadline = schedule.drainEnd + 5'000'000;
    while (nowMicros() < statsDeadline && !(before && after)) {
      // A shorter wait than during set-up, so that the two requests leave close to the edges of
      // the window.
      probe.pump(5);
      const std::int64_t now = nowMicros();
      if (!askedBefore && now >= schedule.windowStart) {
        probe.askStats(before, beforeAt);
        askedBefore = true;
      }
      if (!askedAfter && now >= schedule.windowEnd) {
        probe.askStats(after, afterAt);
        askedAfter = true;
      }
    }
    // Keep the probe answering until the workers are through.
    const std::int64_t doneDeadline = schedule.drainEnd + 60'000'000;
    auto allDone = [&] {
      // A failed worker counts as finished, so its error is reported at once. One that dies
      // without setting a state is caught by the 60 s deadline.
      for (int w = 0; w < workers; ++w)
        if (slotState(w) != WorkerState::Done && slotState(w) != WorkerState::Failed) return false;
      return true;
    };
    while (!allDone() && nowMicros() < doneDeadline) probe.pump(20);

    if (const char* why = firstFailure()) {
      std::fprintf(stderr, "a worker failed: %s\n", why);
      stopAll();
      return 1;
    }
    if (!allDone()) {
      std::fprintf(stderr, "the workers did not finish\n");
      stopAll();
      return 1;
    }

    // ---- report ----------------------------------------------------------------------------
    WorkerSlot total;
    // The highest share of a core used by one worker: 8.5 s of processor time over a 10 s window
    // is 0.85. An average would hide one overloaded worker.
    double busiest = 0;
    for (int w = 0; w < workers; ++w) {
      const WorkerSlot& s = shared->slots[w];
      total.sentSync += s.sentSync;
      total.sentCalls += s.sentCalls;
      total.expectedSync += s.expectedSync;
      total.expectedCalls += s.expectedCalls;
      total.gotSync += s.gotSync;
      total.gotCalls += s.gotCalls;
      total.disconnects += s.disconnects;
      total.syncLatency.merge(s.syncLatency);
      total.callLatency.merge(s.callLatency);
      total.sendLag.merge(s.sendLag);
      total.round.merge(s.round);
      busiest = std::max(busiest, static_cast<double>(s.cpuMicros) / (opt.seconds * 1e6));
    }
    // A copy, because the sync figures are also printed on their own below.
    Histogram all = total.syncLatency;
    all.merge(total.callLatency);
    const double secs = opt.seconds;
    auto pct = [](std::uint64_t got, std::uint64_t expected) {
      // Nothing expected gives 0 instead of a division by zero.
      return expected ? 100.0 * static_cast<double>(got) / static_cast<double>(expected) : 0.0;
    };
    std::printf("sync   sent %s/s  offered %s/s  delivered %s/s  (%.3f %%)\n", fmtRate(total.sentSync / secs).c_str(),
                fmtRate(total.expectedSync / secs).c_str(), fmtRate(total.gotSync / secs).c_str(),
                pct(total.gotSync, total.expectedSync));
    std::printf("calls  sent %s/s  offered %s/s  delivered %s/s  (%.3f %%)\n", fmtRate(total.sentCalls / secs).c_str(),
                fmtRate(total.expectedCalls / secs).c_str(), fmtRate(total.gotCalls / secs).c_str(),
                pct(total.gotCalls, total.expectedCalls));
    auto latency = [&](const char* what, const Histogram& h) {
      std::printf("latency %-5s p50 %s  p99 %s  max %s\n", what, ms(h.percentile(0.5)).c_str(),
                  ms(h.percentile(0.99)).c_str(), ms(h.max()).c_str());
    };
    latency("all", all);
    latency("sync", total.syncLatency);
    latency("calls", total.callLatency);
    // The time test guards the divisions by `wall` below.
    if (before && after && afterAt > beforeAt) {
      const double wall = static_cast<double>(afterAt - beforeAt) / 1e6;
      // The server's counters keep growing, so the difference of two replies is divided by the
      // time between them, not by the nominal window: 2 s of processor time over 10 s is 0.2 core.
      const double user = static_cast<double>(after->cpuUserMicros - before->cpuUserMicros) / 1e6 / wall;
      const double sys = static_cast<double>(after->cpuSystemMicros - before->cpuSystemMicros) / 1e6 / wall;
      std::printf("server cpu per wall second  user %.3f  system %.3f  total %.3f core; %.0f messages in/s, %.0f out/s\n",
                  user, sys, user + sys, static_cast<double>(after->messagesIn - before->messagesIn) / wall,
                  static_cast<double>(after->messagesOut - before->messagesOut) / wall);
    } else {
      std::printf("server cpu: no stats reply\n");
    }
    // The generator says when its own pace, not the server's, limits what is measured.
    const double nominal = opt.clients * 20.0 * secs;
    // For 100 clients over 10 s the nominal count is 20,000 syncs, and fewer than 19,400 means the
    // senders fell behind.
    const bool behind = static_cast<double>(total.sentSync) < 0.97 * nominal;
    // Any one sign is enough: a worker above 85 % of a core, a 99th percentile send lag above 5
    // ms, or too few syncs sent.
    const bool bottleneck = busiest > 0.85 || total.sendLag.percentile(0.99) > 5000 || behind;
    std::printf("generator  busiest worker %.0f %% of a core, send lag p99 %s, round p99 %s: %s\n", busiest * 100,
                ms(total.sendLag.percentile(0.99)).c_str(), ms(total.round.percentile(0.99)).c_str(),
                bottleneck ? "THE GENERATOR IS THE BOTTLENECK (use more --workers or fewer clients)"
                           : "not the bottleneck");
    if (total.disconnects) std::printf("connections lost during the run: %llu\n", static_cast<unsigned long long>(total.disconnects));
    // Reliable calls must all arrive, so a single missing one fails the run. Syncs are unreliable
    // and may be lost; only receiving none at all is an error.
    if (total.gotCalls < total.expectedCalls) {
      std::printf("error: %llu reliable calls were not delivered\n",
                  static_cast<unsigned long long>(total.expectedCalls - total.gotCalls));
      status = 1;
    }
    if (total.gotSync == 0) {
      std::printf("error: no sync was delivered\n");
      status = 1;
    }
    std::fflush(stdout);
  }
  // Also reached when the report found errors; `status` carries them to the exit code after the
  // children have ended.
  stopAll();
  return status;
}

#include "LoadWorker.h"

#include <sys/resource.h>

#include <memory>
#include <random>
#include <unordered_map>

#include "engine/core/Catalog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Methods.h"
#include "engine/core/World.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkClient.h"
#include "engine/net/NetworkView.h"

namespace load {
namespace {

using namespace engine;
using namespace engine::net;

// With its frame header and view id, a sync message of 45 bytes.
constexpr std::size_t kSyncBytes = 38;
constexpr std::uint8_t kMagic = 'L';
// A client with nothing due still steps this often, so that its connection stays serviced.
constexpr std::int64_t kIdleStep = 10'000;

std::int64_t cpuMicros() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  auto us = [](const timeval& t) { return std::int64_t{t.tv_sec} * 1'000'000 + t.tv_usec; };
  return us(ru.ru_utime) + us(ru.ru_stime);
}

void put(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t get(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t{b[at + static_cast<std::size_t>(i)]} << (8 * i);
  return v;
}

class Watcher;
class LoadSync;

struct Client {
  std::unique_ptr<World> world;
  NetworkClient* net = nullptr;
  Watcher* watcher = nullptr;
  int roomSize = 0;
  bool creator = false;
  std::string roomName;
  int bodies = 0;  // bodies in this world, its own included
  NetworkView* view = nullptr;
  LoadSync* sync = nullptr;
  std::uint32_t seq = 0;
  std::int64_t lastStep = 0;
  double syncDue = 0;          // world time of the next sync, as the client schedules it
  std::int64_t syncDueWall = 0;
  std::int64_t syncOn = 0;     // when its sync starts
  std::int64_t callDue = 0;
  std::int64_t nextWork = 0;   // when it must step again
};

// The worker runs on one thread; its clients find their records through their worlds.
struct Context {
  const Schedule* schedule = nullptr;
  WorkerSlot* slot = nullptr;
  std::unordered_map<const World*, Client*> byWorld;
  Client* of(const World& w) const {
    auto it = byWorld.find(&w);
    return it == byWorld.end() ? nullptr : it->second;
  }
  bool inWindow(std::int64_t t) const { return t >= schedule->windowStart && t < schedule->windowEnd; }
};
Context g;

class Watcher : public NetworkBehaviour {
 public:
  void onDisconnected(int cause) override {
    ++disconnects;
    lastCause = cause;
  }
  void onJoinRoomFailed(int code, const std::string& m) override { failure = "join failed (" + std::to_string(code) + "): " + m; }
  void onCreateRoomFailed(int code, const std::string& m) override {
    failure = "create failed (" + std::to_string(code) + "): " + m;
  }
  int disconnects = 0;
  int lastCause = 0;
  std::string failure;
};

// The owner's copy sends a sequence number and its send time; the others' copies time the relay.
class LoadSync : public SyncedComponent {
 public:
  void writeSync(std::vector<std::uint8_t>& out) override {
    Client* c = g.of(world());
    if (!c) return;
    // The same schedule as the client's own: one period on, or one period from now after a gap.
    const double now = world().time().unscaledTime;
    const double period = 1.0 / sendRate;
    c->syncDue = c->syncDue == 0 || c->syncDue + period <= now ? now + period : c->syncDue + period;
    const std::int64_t t = nowMicros();
    out.assign(kSyncBytes, 0);
    out[0] = kMagic;
    put(out, 1, ++c->seq, 4);
    put(out, 5, static_cast<std::uint64_t>(t), 8);
    if (g.inWindow(t)) {
      ++g.slot->sentSync;
      g.slot->expectedSync += static_cast<std::uint64_t>(c->roomSize - 1);
    }
  }
  void readSync(std::span<const std::uint8_t> data, double) override {
    if (data.size() != kSyncBytes || data[0] != kMagic) return;
    const auto sent = static_cast<std::int64_t>(get(data, 5, 8));
    if (!g.inWindow(sent)) return;
    ++g.slot->gotSync;
    g.slot->syncLatency.add(nowMicros() - sent);
  }
};

class LoadProbe : public Component {
 public:
  void onCreate() override {
    if (Client* c = g.of(world())) ++c->bodies;
  }
  void onDestroy() override {
    if (Client* c = g.of(world())) --c->bodies;
  }
  void L(int lo, int hi, int) {
    const auto sent = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) |
                                                static_cast<std::uint32_t>(lo));
    if (!g.inWindow(sent)) return;
    ++g.slot->gotCalls;
    g.slot->callLatency.add(nowMicros() - sent);
  }
  const MethodTable* methods() const override {
    static const MethodTable table = [] {
      MethodTable t;
      t.add("L", &LoadProbe::L, kRemote);
      return t;
    }();
    return &table;
  }
};

void step(Client& c, std::int64_t now) {
  const auto dt = static_cast<float>(static_cast<double>(now - c.lastStep) / 1e6);
  c.lastStep = now;
  c.world->step(dt);
}

class Worker {
 public:
  Worker(const WorkerPlan& plan, Schedule& schedule, WorkerSlot& slot) : plan_(plan), schedule_(schedule), slot_(slot) {
    catalog_.addTemplate("LoadBody", [](World& w) -> GameObject& {
      auto& root = w.createObject("LoadBody");
      root.addComponent<NetworkView>();
      root.addComponent<LoadSync>();
      root.addComponent<LoadProbe>();
      return root;
    });
  }
  ~Worker() {
    // Each world says goodbye as it ends; its records go first, so no hook finds a dying one.
    for (auto& c : clients_) {
      g.byWorld.erase(c->world.get());
      c->world.reset();
    }
  }

  void run() {
    if (!setUp()) return;
    slot_.clients = static_cast<int>(clients_.size());
    slot_.state.store(static_cast<int>(WorkerState::Ready));
    // Idle until the parent gives the start, keeping the connections serviced.
    if (!pumpUntil([&] { return schedule_.go.load() != 0; }, 600)) return fail("no start given");
    measure();
    int lost = 0;
    for (auto& c : clients_) lost += c->watcher->disconnects;
    slot_.disconnects = static_cast<std::uint64_t>(lost);
    slot_.state.store(static_cast<int>(WorkerState::Done));
  }

 private:
  void fail(const std::string& why) { slot_.fail(why.c_str()); }

  bool setUp() {
    std::uint64_t seed = plan_.seed;
    for (const RoomPlan& room : plan_.rooms)
      for (int k = 0; k < room.size; ++k) {
        auto c = std::make_unique<Client>();
        c->world = std::make_unique<World>(WorldOptions{&catalog_, nullptr, seed++, room.name + "/" + std::to_string(k)});
        c->roomSize = room.size;
        c->roomName = room.name;
        c->creator = k == 0;
        WorldScope scope(*c->world);
        c->net = &NetworkClient::attach(*c->world);
        c->net->settings().serverAddress = plan_.server;
        c->net->settings().gameVersion = "load";
        c->net->settings().timeoutSeconds = 20;
        c->net->setNickname("load");
        auto& o = c->world->createObject("watcher");
        c->watcher = &o.addComponent<Watcher>();
        c->net->addListener(*c->watcher);
        c->lastStep = nowMicros();
        g.byWorld[c->world.get()] = c.get();
        nets_.push_back(c->net);
        clients_.push_back(std::move(c));
      }

    for (auto& c : clients_) c->net->connectUsingSettings();
    if (!pumpUntil([&] { return all([](Client& c) { return c.net->isConnected() || c.watcher->disconnects > 0; }); }, 60))
      return fail("clients could not connect in 60 s"), false;
    for (auto& c : clients_)
      if (!c->net->isConnected()) {
        const int cause = c->watcher->lastCause;
        return fail(cause == kUserLimit ? "the server is full for this address: give it --max-users of at least the "
                                          "number of clients plus one, and --max-pending and --connect-rate of at "
                                          "least the number of clients"
                                        : "a client could not connect: " + std::string(causeName(cause)) + " (cause " +
                                              std::to_string(cause) + ")"),
               false;
      }

    for (auto& c : clients_)
      if (c->creator) c->net->createRoom(c->roomName, {false, true, static_cast<std::uint8_t>(c->roomSize), false});
    if (!pumpUntil([&] { return all([](Client& c) { return !c.creator || c.net->inRoom() || !c.watcher->failure.empty(); }); }, 60))
      return fail("rooms could not be created in 60 s"), false;
    for (auto& c : clients_)
      if (!c->watcher->failure.empty()) return fail(c->watcher->failure), false;
    for (auto& c : clients_)
      if (!c->creator) c->net->joinRoom(c->roomName);
    if (!pumpUntil([&] { return all([](Client& c) { return c.net->inRoom() || !c.watcher->failure.empty(); }); }, 60))
      return fail("clients could not join their rooms in 60 s"), false;
    for (auto& c : clients_)
      if (!c->watcher->failure.empty()) return fail(c->watcher->failure), false;

    for (auto& c : clients_) {
      WorldScope scope(*c->world);
      GameObject* body = c->net->instantiate("LoadBody", {}, Quat::identity());
      if (!body) return fail("a body could not be instantiated"), false;
      c->view = body->getComponent<NetworkView>();
      c->sync = body->getComponent<LoadSync>();
      c->sync->sendRate = static_cast<float>(plan_.syncRate);
      c->sync->setEnabled(false);
    }
    if (!pumpUntil([&] { return all([](Client& c) { return c.bodies == c.roomSize; }); }, 60))
      return fail("the rooms' bodies did not all arrive in 60 s"), false;
    return true;
  }

  template <class F>
  bool all(F&& f) {
    for (auto& c : clients_)
      if (!f(*c)) return false;
    return true;
  }

  // Steps every client until `done` holds; false after `seconds` or when the run is called off.
  template <class F>
  bool pumpUntil(F&& done, double seconds) {
    const std::int64_t deadline = nowMicros() + static_cast<std::int64_t>(seconds * 1e6);
    while (!done()) {
      if (nowMicros() > deadline || schedule_.abort.load()) return false;
      NetworkClient::waitForTraffic(nets_, std::chrono::milliseconds(5), ready_);
      for (auto& c : clients_) step(*c, nowMicros());
    }
    return true;
  }

  void measure() {
    const std::int64_t go = schedule_.go.load();
    const std::int64_t syncPeriod = static_cast<std::int64_t>(1e6 / plan_.syncRate);
    const std::int64_t callPeriod = static_cast<std::int64_t>(1e6 / plan_.callRate);
    std::mt19937_64 rng(plan_.seed);
    // Spread over one period each, so that the clients do not send in step.
    for (auto& c : clients_) {
      c->syncOn = go + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(syncPeriod));
      c->callDue = go + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(callPeriod));
      c->nextWork = std::min(c->syncOn, c->callDue);
    }
    std::int64_t cpuStart = -1;
    bool cpuTaken = false;
    for (;;) {
      std::int64_t now = nowMicros();
      if (now >= schedule_.drainEnd || schedule_.abort.load()) break;
      if (cpuStart < 0 && now >= schedule_.windowStart) cpuStart = cpuMicros();
      if (cpuStart >= 0 && !cpuTaken && now >= schedule_.windowEnd) {
        slot_.cpuMicros = static_cast<std::uint64_t>(cpuMicros() - cpuStart);
        cpuTaken = true;
      }
      std::int64_t wake = now + kIdleStep;
      for (auto& c : clients_) wake = std::min(wake, c->nextWork);
      if (cpuStart < 0) wake = std::min(wake, schedule_.windowStart);
      if (!cpuTaken) wake = std::min(wake, schedule_.windowEnd);
      NetworkClient::waitForTraffic(nets_, std::chrono::microseconds(std::max<std::int64_t>(0, wake - now)), ready_);

      const std::int64_t roundStart = nowMicros();
      bool worked = false;
      for (std::size_t i = 0; i < clients_.size(); ++i) {
        Client& c = *clients_[i];
        const std::int64_t t = nowMicros();
        if (!ready_[i] && t < c.nextWork) continue;
        worked = true;
        work(c, t, syncPeriod, callPeriod);
      }
      if (worked) slot_.round.add(nowMicros() - roundStart);
    }
  }

  void work(Client& c, std::int64_t t, std::int64_t syncPeriod, std::int64_t callPeriod) {
    const bool sending = t < schedule_.windowEnd;
    const bool inWindow = g.inWindow(t);
    if (sending) {
      if (!c.sync->enabled() && t >= c.syncOn) {
        c.sync->setEnabled(true);
        c.syncDueWall = c.syncOn;
      }
      if (c.sync->enabled() && t >= c.syncDueWall && inWindow) slot_.sendLag.add(t - c.syncDueWall);
      if (t >= c.callDue) {
        if (inWindow) slot_.sendLag.add(t - c.callDue);
        call(c);
        c.callDue += callPeriod;
        if (c.callDue <= t) c.callDue = t + callPeriod;
      }
    } else if (c.sync->enabled()) {
      c.sync->setEnabled(false);
    }
    step(c, t);
    c.nextWork = t + kIdleStep;
    if (sending) {
      c.nextWork = std::min(c.nextWork, c.callDue);
      if (c.sync->enabled()) {
        const double ahead = c.syncDue - c.world->time().unscaledTime;
        c.syncDueWall = c.syncDue == 0 ? t : c.lastStep + static_cast<std::int64_t>(ahead * 1e6);
        c.nextWork = std::min(c.nextWork, c.syncDueWall);
      } else {
        c.nextWork = std::min(c.nextWork, c.syncOn);
      }
    }
    (void)syncPeriod;
  }

  void call(Client& c) {
    const std::int64_t t = nowMicros();
    const auto u = static_cast<std::uint64_t>(t);
    WorldScope scope(*c.world);
    const bool sent = c.net->call(*c.view, "L", CallTarget::Others,
                                  {Value{static_cast<std::int32_t>(u & 0xffffffffu)}, Value{static_cast<std::int32_t>(u >> 32)},
                                   Value{static_cast<std::int32_t>(++c.seq)}});
    if (sent && g.inWindow(t)) {
      ++slot_.sentCalls;
      slot_.expectedCalls += static_cast<std::uint64_t>(c.roomSize - 1);
    }
  }

  const WorkerPlan& plan_;
  Schedule& schedule_;
  WorkerSlot& slot_;
  Catalog catalog_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<NetworkClient*> nets_;
  std::vector<char> ready_;
};

}  // namespace

void runWorker(const WorkerPlan& plan, Schedule& schedule, WorkerSlot& slot) {
  g.schedule = &schedule;
  g.slot = &slot;
  Worker w(plan, schedule, slot);
  w.run();
}

}  // namespace load

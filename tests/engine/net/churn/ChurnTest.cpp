// Churn: one real server on loopback and many real clients under a seeded random schedule of
// connects, disconnects, drops, region switches, lobby, rooms, objects, calls, buffered-call
// removal, sync and nickname changes. After every round the driver waits until the server has
// handled everything (stats round trips, which each client's ordered channel puts after what it
// sent and was sent) and checks what the server reports and what every client sees against a
// model of the rooms.
//
// A round is deterministic per room: at most one client acts on a room in a round, except for
// the races (several creates of one name, several joins of one room), whose outcome is read back
// and checked for consistency. Outcomes never depend on wall time: waits poll with wide bounds.

#include <map>
#include <mutex>
#include <iostream>
#include <random>
#include <set>

#include "../NetFixture.h"
#include "../../../server/RawClient.h"

namespace engine::net::test {
namespace {

constexpr int kMaxUsers = 12;
constexpr int kSceneView = 5;
constexpr const char* kVersion = "churn";
const char* const kChurnRegions[] = {"eu", "us"};
const char* const kRoomNames[] = {"r0", "r1", "r2", "r3"};

using Key = std::pair<std::string, std::string>;  // region, room name

struct Obj {
  int owner = -1;  // slot
  int root = 0;
  int limb = 0;
  Ref<GameObject> ownerCopy;
  bool ownerDestroyed = false;
};

struct Cached {
  bool call = false;
  int viewId = 0;     // the root view for an instantiation
  std::string line;   // for a call: what a joiner records, "comp:tag<-actor"
  int senderActor = 0;
  std::string tag;
};

struct RoomModel {
  std::string region, name;
  int maxPlayers = 0;
  bool visible = true, open = true;
  std::map<int, std::pair<int, std::string>> members;  // slot -> actor, nickname
  std::map<int, Obj> objs;                              // root view -> object, owner present
  std::vector<Cached> cache;
};

struct Slot {
  std::unique_ptr<Peer> peer;
  std::string name;
  int gen = 0;
  bool watcher = false;
  bool connected = false;
  std::string region;
  bool lobby = false;
  std::size_t listFrom = 0;  // the lobby's lists since its last join
  std::string room;          // empty: none
};

class ChurnTest : public NetTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void TearDown() override {
    slots_.clear();
    NetTest::TearDown();
    std::lock_guard lock(logMutex_);
    for (auto& l : serverLog_) EXPECT_EQ(l.find("cut off"), std::string::npos) << l;
  }

  void startChurnServer() {
    server::ServerOptions o;
    o.bind = "127.0.0.1";
    o.port = 0;
    o.maxUsers = kMaxUsers;
    o.timeoutSeconds = 1.5;
    // Not the rate under test: the frames here run far faster than real time, so the owners' sync
    // at 20 Hz of game time and the driver's stats round trips are many times that per second.
    o.limits.messagesPerSecond = 1e7;
    o.limits.messageBurst = 1e7;
    // Nor are the limits of one address: every peer here comes from loopback, reconnecting at the
    // same sped-up pace.
    o.maxPendingPerAddress = kMaxUsers;
    o.connectsPerSecond = 1e7;
    server_ = std::make_unique<server::ServerThread>(o, [this](std::string_view line) {
      std::lock_guard lock(logMutex_);
      serverLog_.emplace_back(line);
    });
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }

  void makePeer(int i) {
    Slot& s = slots_[i];
    s.name = (s.watcher ? "w" : "c") + std::to_string(i) + "g" + std::to_string(s.gen++);
    s.peer = std::make_unique<Peer>(catalog_, address(), s.name, journal_);
    s.peer->world.loadSceneNow(1);
    s.peer->net.settings().timeoutSeconds = 30;
    s.peer->net.settings().gameVersion = kVersion;
    s.connected = false;
    s.lobby = false;
    s.room.clear();
  }

  NetworkClient& net(int i) { return slots_[i].peer->net; }
  Listener& lis(int i) { return *slots_[i].peer->listener; }

  std::vector<World*> active() {
    std::vector<World*> w;
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (!paused_.contains(static_cast<int>(i))) w.push_back(&slots_[i].peer->world);
    return w;
  }
  // Steps the clients that are not paused, waiting between rounds for traffic on their sockets
  // only (a paused client's socket stays readable).
  StepOptions steps() {
    StepOptions o;
    o.wallLimit = std::chrono::seconds(30);
    o.between = [this] {
      std::vector<NetworkClient*> clients;
      for (std::size_t i = 0; i < slots_.size(); ++i)
        if (!paused_.contains(static_cast<int>(i))) clients.push_back(&slots_[i].peer->net);
      std::vector<char> ready;
      NetworkClient::waitForTraffic(clients, std::chrono::milliseconds(1), ready);
    };
    return o;
  }
  bool stepWhile(const std::function<bool()>& done) { return stepUntil(active(), done, steps()); }

  int connectedCount() const {
    int n = 0;
    for (auto& s : slots_) n += s.connected;
    return n;
  }
  int freeSlot(const std::function<bool(int)>& ok) {
    std::vector<int> c;
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i)
      if (!slots_[i].watcher && !busy_.contains(i) && ok(i)) c.push_back(i);
    if (c.empty()) return -1;
    return c[rng_() % c.size()];
  }
  bool ready(int i) const { return slots_[i].connected && slots_[i].room.empty(); }

  // --- expectations of the round ------------------------------------------------------------
  void expectEvent(int i, std::string line) { expEvents_[slots_[i].name].push_back(std::move(line)); }
  void expectLine(int i, std::string line) { expLines_[slots_[i].name].push_back(std::move(line)); }

  std::string nickOf(int i) { return net(i).nickname(); }

  bool hasView(int slot, const RoomModel& r, int viewId) {
    if (viewId == kSceneView) return true;
    for (auto& [root, o] : r.objs)
      if (o.root == viewId || o.limb == viewId) return o.owner != slot || !o.ownerDestroyed;
    return false;
  }
  static std::string compOf(const RoomModel& r, int viewId) {
    if (viewId == kSceneView) return "chat1";
    for (auto& [root, o] : r.objs) {
      if (o.root == viewId) return "body";
      if (o.limb == viewId) return "limb";
    }
    return "?";
  }

  // The slot leaves its room in the model, as the server does on a leave, a disconnect or a drop.
  void departModel(int i) {
    Slot& s = slots_[i];
    if (s.room.empty()) return;
    auto it = rooms_.find({s.region, s.room});
    ASSERT_NE(it, rooms_.end());
    RoomModel& r = it->second;
    const int actor = r.members.at(i).first;
    const std::string nick = r.members.at(i).second;
    r.members.erase(i);
    std::erase_if(r.cache, [&](const Cached& c) {
      return c.senderActor == actor || (c.viewId != kSceneView && c.viewId / proto::kViewIdsPerPlayer == actor);
    });
    std::erase_if(r.objs, [&](auto& kv) { return kv.second.owner == i; });
    for (auto& [m, info] : r.members) expectEvent(m, "player left " + nick);
    if (r.members.empty()) rooms_.erase(it);
    s.room.clear();
  }

  // --- the operations -----------------------------------------------------------------------
  struct Pending {
    enum Kind { Connect, Create, Join, Leave } kind;
    int slot;
    std::size_t from;  // the listener's events before the request
    Key key;
    RoomOptions options;
    std::string nick;
    bool leaveAfter = false;  // a leave sent right behind the join request
  };

  void opConnect(int i, bool switchRegion) {
    Slot& s = slots_[i];
    WorldScope scope(s.peer->world);
    std::string region = kChurnRegions[rng_() % 2];
    if (switchRegion) {
      region = s.region == "eu" ? "us" : "eu";
      departModel(i);
      net(i).disconnect();
      s.connected = false;
      s.lobby = false;
      expectEvent(i, "disconnected 0");
    }
    pending_.push_back({Pending::Connect, i, lis(i).events.size(), {region, ""}, {}, {}});
    ASSERT_TRUE(net(i).connectToRegion(region));
    s.region = region;
    ++connectsThisRound_;
  }

  void opDisconnect(int i) {
    WorldScope scope(slots_[i].peer->world);
    departModel(i);
    net(i).disconnect();
    slots_[i].connected = false;
    slots_[i].lobby = false;
    expectEvent(i, "disconnected 0");
  }

  void opLobby(int i) {
    ASSERT_TRUE(net(i).joinLobby());
    slots_[i].lobby = true;
    slots_[i].listFrom = lis(i).lists.size();
  }

  void opCreate(int i, const Key& key, RoomOptions o) {
    WorldScope scope(slots_[i].peer->world);
    pending_.push_back({Pending::Create, i, lis(i).events.size(), key, o, nickOf(i)});
    ASSERT_TRUE(net(i).createRoom(key.second, o));
  }

  void opJoin(int i, const Key& key, bool leaveAfter = false) {
    WorldScope scope(slots_[i].peer->world);
    pending_.push_back({Pending::Join, i, lis(i).events.size(), key, {}, nickOf(i), leaveAfter});
    ASSERT_TRUE(net(i).joinRoom(key.second));
    if (leaveAfter) {
      ASSERT_TRUE(net(i).leaveRoom(false));
    }
  }

  void opLeave(int i) {
    WorldScope scope(slots_[i].peer->world);
    departModel(i);
    ASSERT_TRUE(net(i).leaveRoom(rng_() % 2 == 0));
    slots_[i].lobby = false;
    expectEvent(i, "left");
    expectEvent(i, "connected");
  }

  void opInstantiate(int i, RoomModel& r) {
    WorldScope scope(slots_[i].peer->world);
    GameObject* o = net(i).instantiate("Body", {float(rng_() % 20), 0, float(rng_() % 20)}, Quat::identity());
    ASSERT_NE(o, nullptr);
    auto views = o->getComponentsInChildren<NetworkView>(true);
    ASSERT_EQ(views.size(), 2u);
    Obj obj{i, views[0]->viewId(), views[1]->viewId(), Ref<GameObject>(o), false};
    r.objs[obj.root] = obj;
    r.cache.push_back({false, obj.root, {}, r.members.at(i).first});
    allViews_.insert(obj.root);
    allViews_.insert(obj.limb);
  }

  // Views the slot can call through.
  std::vector<int> callableViews(int i, const RoomModel& r) {
    std::vector<int> v{kSceneView};
    for (auto& [root, o] : r.objs)
      if (o.owner != i || !o.ownerDestroyed) {
        v.push_back(o.root);
        v.push_back(o.limb);
      }
    return v;
  }

  void opCalls(int i, RoomModel& r) {
    WorldScope scope(slots_[i].peer->world);
    const auto views = callableViews(i, r);
    const int actor = r.members.at(i).first;
    std::vector<std::string> echoed;
    const int n = 1 + static_cast<int>(rng_() % 4);
    for (int k = 0; k < n; ++k) {
      const int viewId = views[rng_() % views.size()];
      const auto target = static_cast<CallTarget>(rng_() % proto::kCallTargetCount);
      NetworkView* view = net(i).findView(viewId);
      ASSERT_NE(view, nullptr) << "view " << viewId << " missing at its caller";
      const std::string tag = "T" + std::to_string(nextTag_++);
      const std::string line = compOf(r, viewId) + ":" + tag + "<-" + std::to_string(actor);
      ASSERT_TRUE(view->rpc("Say", target, tag, int(target)));
      for (auto& [m, info] : r.members) {
        if (!hasView(m, r, viewId)) continue;
        if (m != i) expectLine(m, line);
        else if (target == CallTarget::All || target == CallTarget::AllBuffered) expectLine(m, line);
        else if (proto::echoesToSender(target)) echoed.push_back(line);
      }
      if (proto::isBuffered(target)) r.cache.push_back({true, viewId, line, actor, tag});
    }
    for (auto& l : echoed) expectLine(i, l);
  }

  void opRemove(int i, RoomModel& r) {
    WorldScope scope(slots_[i].peer->world);
    std::vector<int> views{kSceneView};
    for (auto& [root, o] : r.objs)
      if (o.owner == i && !o.ownerDestroyed) {
        views.push_back(o.root);
        views.push_back(o.limb);
      }
    const int viewId = views[rng_() % views.size()];
    const char* methods[] = {"", "Say", "Other"};
    const std::string method = methods[rng_() % 3];
    NetworkView* view = net(i).findView(viewId);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(net(i).removeBufferedCalls(*view, method));
    if (method == "Other") return;
    std::erase_if(r.cache, [&](const Cached& c) { return c.call && c.viewId == viewId; });
  }

  void opDestroyOrMove(int i, RoomModel& r, bool destroy) {
    std::vector<Obj*> mine;
    for (auto& [root, o] : r.objs)
      if (o.owner == i && !o.ownerDestroyed && o.ownerCopy.get()) mine.push_back(&o);
    if (mine.empty()) return;
    Obj& o = *mine[rng_() % mine.size()];
    WorldScope scope(slots_[i].peer->world);
    if (destroy) {
      slots_[i].peer->world.destroy(*o.ownerCopy.get());
      o.ownerDestroyed = true;
    } else {
      o.ownerCopy->transform().setPosition({float(rng_() % 50), 1, float(rng_() % 50)});
    }
  }

  void opNickname(int i) {
    const std::string names[] = {"n" + std::to_string(rng_() % 100), std::string(40, 'x'), "bad\x01name",
                                 "\xc3\xbcml\xc3\xa4ut", ""};
    const std::string& n = names[rng_() % 5];
    const bool ok = net(i).setNickname(n);
    EXPECT_EQ(ok, n.find('\x01') == std::string::npos);
    EXPECT_LE(net(i).nickname().size(), proto::kMaxNicknameLength);
  }

  // Stops stepping a slot until the server has dropped it, then replaces it with a new client.
  void opVanish(int i) {
    ++tally_["vanish"];
    const int others = connectedCount() - 1;
    paused_.insert(i);
    departModel(i);
    slots_[i].connected = false;
    int round = 0;
    auto stats = latestStats();
    const bool gone = stepWhile([&] {
      if (round++ % 20 == 0) net(0).requestStats([stats](const proto::Stats& s) { *stats = s; });
      return *stats && static_cast<int>((*stats)->users) == others;
    });
    ASSERT_TRUE(gone) << "the server never dropped a silent client";
    paused_.erase(i);
    makePeer(i);
  }

  // --- settling and checks ------------------------------------------------------------------
  // Answers may come after the wait that asked for them has ended: they land in a shared slot.
  static std::shared_ptr<std::optional<proto::Stats>> latestStats() {
    return std::make_shared<std::optional<proto::Stats>>();
  }

  static std::optional<std::string> outcome(const Listener& l, std::size_t from, const std::vector<std::string>& any) {
    for (std::size_t k = from; k < l.events.size(); ++k)
      for (auto& a : any)
        if (l.events[k] == a) return a;
    return std::nullopt;
  }

  static std::vector<std::string> endsOf(Pending::Kind k) {
    if (k == Pending::Connect) return {"connected", "disconnected 12"};
    if (k == Pending::Leave) return {"left"};
    std::vector<std::string> e{"joined"};
    for (int c = 1; c <= 9; ++c) e.push_back((k == Pending::Create ? "create failed " : "join failed ") + std::to_string(c));
    return e;
  }
  void awaitPending() {
    ASSERT_TRUE(stepWhile([&] {
      for (auto& p : pending_)
        if (!outcome(lis(p.slot), p.from, endsOf(p.kind)) && !(p.kind == Pending::Leave && !net(p.slot).isConnected()))
          return false;
      return true;
    })) << "a request never got its answer";
  }

  void resolve() {
    awaitPending();
    if (HasFatalFailure()) return;
    // Creates first (a join of a room created in the same round is never scheduled).
    std::map<Key, std::vector<Pending*>> joinsByRoom;
    for (auto& p : pending_) {
      const std::string got = *outcome(lis(p.slot), p.from, endsOf(p.kind));
      Slot& s = slots_[p.slot];
      if (p.kind == Pending::Connect) {
        expectEvent(p.slot, got);
        if (got == "connected") {
          s.connected = true;
        } else {
          EXPECT_GE(connectedAtStart_ + connectsThisRound_ - 1, kMaxUsers) << "refused below the user limit";
        }
      } else if (p.kind == Pending::Create) {
        expectEvent(p.slot, got);
        const bool existed = rooms_.contains(p.key);
        if (p.options.maxPlayers == 0) {
          EXPECT_EQ(got, "create failed " + std::to_string(int(proto::ErrorCode::InvalidOptions)));
        } else if (got == "joined") {
          EXPECT_FALSE(existed) << "two clients created " << p.key.second;
          RoomModel& r = rooms_[p.key];
          r.region = p.key.first;
          r.name = p.key.second;
          r.maxPlayers = p.options.maxPlayers;
          r.visible = p.options.visible;
          r.open = p.options.open;
          addMember(p.slot, r, p.nick);
        } else {
          EXPECT_EQ(got, "create failed " + std::to_string(int(proto::ErrorCode::RoomExists)));
          // Of a race on a missing name exactly one wins: the winner is resolved before or after.
          bool someoneWon = existed;
          for (auto& q : pending_)
            if (&q != &p && q.kind == Pending::Create && q.key == p.key &&
                outcome(lis(q.slot), q.from, endsOf(Pending::Create)) == std::optional<std::string>("joined"))
              someoneWon = true;
          EXPECT_TRUE(someoneWon) << "create of " << p.key.second << " refused though it did not exist";
        }
      } else {
        joinsByRoom[p.key].push_back(&p);
      }
    }
    for (auto& [key, joins] : joinsByRoom) {
      auto it = rooms_.find(key);
      std::vector<std::pair<int, Pending*>> winners;  // actor, request
      int failures = 0;
      int inAndOut = 0;
      for (Pending* p : joins) {
        const std::string got = *outcome(lis(p->slot), p->from, endsOf(Pending::Join));
        expectEvent(p->slot, got);
        if (got == "joined" && p->leaveAfter) {
          // In and out again: the cache on the way in, then the leave, seen by the others too.
          ASSERT_NE(it, rooms_.end()) << "joined " << key.second << ", which does not exist";
          ++inAndOut;
          RoomModel& r = it->second;
          for (auto& c : r.cache)
            if (c.call && hasView(p->slot, r, c.viewId)) expectLine(p->slot, c.line);
          for (auto& [m, info] : r.members) {
            expectEvent(m, "entered " + p->nick);
            expectEvent(m, "player left " + p->nick);
          }
          expectEvent(p->slot, "left");
          expectEvent(p->slot, "connected");
          slots_[p->slot].lobby = false;
          ++tally_["in and out"];
          continue;
        }
        if (got == "joined") {
          winners.push_back({net(p->slot).localPlayer() ? net(p->slot).localPlayer()->actorId : -1, p});
          continue;
        }
        ++failures;
        using proto::ErrorCode;
        const ErrorCode want = it == rooms_.end()                                   ? ErrorCode::RoomDoesNotExist
                               : !it->second.open                                   ? ErrorCode::RoomClosed
                                                                                    : ErrorCode::RoomFull;
        EXPECT_EQ(got, "join failed " + std::to_string(int(want))) << key.second;
      }
      if (it == rooms_.end()) {
        EXPECT_TRUE(winners.empty());
        continue;
      }
      RoomModel& r = it->second;
      const int free = r.maxPlayers - static_cast<int>(r.members.size());
      const int admitted = static_cast<int>(winners.size()) + inAndOut;
      if (r.open) EXPECT_EQ(admitted, std::min<int>(free, static_cast<int>(joins.size())));
      else EXPECT_EQ(admitted, 0);
      std::sort(winners.begin(), winners.end());
      for (std::size_t k = 0; k < winners.size(); ++k) {
        Pending& p = *winners[k].second;
        // The cache reaches the joiner: each call once, in order, where it has the view.
        for (auto& c : r.cache)
          if (c.call && hasView(p.slot, r, c.viewId)) {
            expectLine(p.slot, c.line);
            ++tally_["replayed"];
          }
        addMember(p.slot, r, p.nick);
      }
    }
    pending_.clear();
  }

  void addMember(int i, RoomModel& r, const std::string& nick) {
    const Player* me = net(i).localPlayer();
    ASSERT_NE(me, nullptr);
    for (auto& [m, info] : r.members)
      if (m != i) expectEvent(m, "entered " + nick);
    r.members[i] = {me->actorId, nick};
    slots_[i].room = r.name;
    slots_[i].lobby = false;
  }

  // Two rounds of stats requests from every connected client: after the first the server has
  // handled everything sent before it; after the second every client has what the server sent it
  // until then. Then the server's counts must come out as the model's.
  void settle() {
    for (int phase = 0; phase < 2; ++phase) {
      std::vector<int> asked;
      auto got = std::make_shared<std::set<int>>();
      for (int i = 0; i < static_cast<int>(slots_.size()); ++i)
        if (slots_[i].connected && !paused_.contains(i)) {
          asked.push_back(i);
          net(i).requestStats([got, i](const proto::Stats&) { got->insert(i); });
        }
      ASSERT_TRUE(stepWhile([&] {
        for (int i : asked)
          if (!net(i).isConnected()) return true;
        return got->size() == asked.size();
      })) << "stats answers missing";
      for (int i : asked) ASSERT_TRUE(net(i).isConnected()) << slots_[i].name << " lost its connection: " << lis(i).events.back();
    }
    const int users = connectedCount();
    int round = 0;
    auto stats = latestStats();
    const bool agreed = stepWhile([&] {
      if (round++ % 5 == 0) net(0).requestStats([stats](const proto::Stats& s) { *stats = s; });
      return *stats && static_cast<int>((*stats)->users) == users && (*stats)->rooms == rooms_.size();
    });
    ASSERT_TRUE(agreed) << "server reports " << (*stats ? (*stats)->users : 0) << " users and "
                        << (*stats ? (*stats)->rooms : 0) << " rooms; the clients see " << users << " and " << rooms_.size();
    EXPECT_LE((*stats)->users, static_cast<unsigned>(kMaxUsers));
  }

  void check() {
    // Callbacks of the round.
    const std::vector<std::string> kinds{"connected", "disconnected", "joined", "left", "create failed", "join failed",
                                         "entered", "player left"};
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
      Slot& s = slots_[i];
      std::vector<std::string> got;
      for (std::size_t k = eventsFrom_[s.name]; k < lis(i).events.size(); ++k)
        for (auto& kind : kinds)
          if (lis(i).events[k].rfind(kind, 0) == 0 && (kind != "left" || lis(i).events[k] == "left")) {
            got.push_back(lis(i).events[k]);
            break;
          }
      auto want = expEvents_[s.name];
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << s.name << " in round " << round_;
    }
    // Calls of the round, in order, per client.
    std::map<std::string, std::vector<std::string>> lines;
    for (std::size_t k = journalFrom_; k < journal_->size(); ++k) {
      const std::string& l = (*journal_)[k];
      const auto colon = l.find(':');
      const auto dot = l.find('.', colon);
      const auto open = l.find(".Say(", colon);
      if (colon == std::string::npos || open != dot) continue;
      const std::string comp = l.substr(colon + 1, dot - colon - 1);
      if (comp == "body-off") continue;
      const auto comma = l.find(',', open);
      const auto arrow = l.find("<-", comma);
      lines[l.substr(0, colon)].push_back(comp + ":" + l.substr(open + 5, comma - open - 5) +
                                          (arrow == std::string::npos ? "" : l.substr(arrow)));
    }
    for (auto& s : slots_) {
      EXPECT_EQ(lines[s.name], expLines_[s.name]) << s.name << " in round " << round_;
      tally_["calls-run"] += static_cast<int>(expLines_[s.name].size());
    }
    for (auto& [name, events] : expEvents_)
      for (auto& e : events)
        for (auto& kind : kinds)
          if (e.rfind(kind, 0) == 0) {
            ++tally_[kind == "entered" || kind == "player left" ? kind : e];
            break;
          }
    checkRooms(true);
  }

  void checkRooms(bool views) {

    // Rooms: every member sees the same room, the model's.
    for (auto& [key, r] : rooms_) {
      std::vector<std::pair<int, std::string>> want;
      for (auto& [m, info] : r.members) want.push_back(info);
      std::sort(want.begin(), want.end());
      for (auto& [m, info] : r.members) {
        const Room* room = net(m).currentRoom();
        ASSERT_NE(room, nullptr) << slots_[m].name << " is not in " << r.name;
        EXPECT_EQ(room->name(), r.name);
        EXPECT_EQ(room->maxPlayers(), r.maxPlayers);
        std::vector<std::pair<int, std::string>> seen;
        for (auto& p : room->players()) seen.push_back({p.actorId, p.nickname});
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, want) << slots_[m].name << " in " << r.name << ", round " << round_;
        EXPECT_LE(room->playerCount(), room->maxPlayers());
        for (int v : views ? allViews_ : std::set<int>{}) {
          bool expected = false;
          for (auto& [root, o] : r.objs)
            if (o.root == v || o.limb == v) expected = hasView(m, r, v);
          EXPECT_EQ(net(m).findView(v) != nullptr, expected) << slots_[m].name << " view " << v << ", round " << round_;
        }
      }
    }
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
      Slot& s = slots_[i];
      EXPECT_EQ(net(i).isConnected(), s.connected) << s.name;
      if (s.room.empty()) {
        EXPECT_FALSE(net(i).inRoom()) << s.name;
      }
      if (!s.connected || !s.lobby) continue;
      // The lobby's picture, from the first list since joining and the changes after it.
      std::map<std::string, std::pair<int, int>> seen, want;
      for (std::size_t k = s.listFrom; k < lis(i).lists.size(); ++k)
        for (auto& e : lis(i).lists[k]) {
          if (e.maxPlayers == 0) seen.erase(e.name);
          else seen[e.name] = {e.maxPlayers, e.playerCount};
        }
      for (auto& [key, r] : rooms_)
        if (key.first == s.region && r.visible) want[r.name] = {r.maxPlayers, static_cast<int>(r.members.size())};
      EXPECT_EQ(seen, want) << s.name << "'s lobby in " << s.region << ", round " << round_;
    }
  }

  void beginRound() {
    ++round_;
    expEvents_.clear();
    expLines_.clear();
    eventsFrom_.clear();
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) eventsFrom_[slots_[i].name] = lis(i).events.size();
    journalFrom_ = journal_->size();
    connectedAtStart_ = connectedCount();
    connectsThisRound_ = 0;
    busy_.clear();
  }

  // One round of up to three operations on distinct clients and distinct rooms.
  void playRound() {
    beginRound();
    std::set<Key> touched;
    auto roomOf = [&](int i) -> RoomModel* {
      auto it = rooms_.find({slots_[i].region, slots_[i].room});
      return slots_[i].room.empty() || it == rooms_.end() ? nullptr : &it->second;
    };
    auto untouchedMember = [&](int i) {
      RoomModel* r = roomOf(i);
      return r && !touched.contains({r->region, r->name});
    };
    const int ops = 1 + static_cast<int>(rng_() % 3);
    for (int k = 0; k < ops; ++k) {
      unsigned what = rng_() % 100;
      // Keep enough clients on the service for the rooms to fill.
      if (connectedCount() < kMaxUsers - 2 && rng_() % 3 == 0) what = 0;
      int i = -1;
      if (what < 8) {  // connect
        i = freeSlot([&](int j) { return !slots_[j].connected; });
        if (i >= 0) opConnect(i, false);
      } else if (what < 12) {  // region switch
        i = freeSlot([&](int j) { return slots_[j].connected && (slots_[j].room.empty() || untouchedMember(j)); });
        if (i >= 0) {
          if (RoomModel* r = roomOf(i)) touched.insert({r->region, r->name});
          opConnect(i, true);
        }
      } else if (what < 17) {  // disconnect
        i = freeSlot([&](int j) { return slots_[j].connected && (slots_[j].room.empty() || untouchedMember(j)); });
        if (i >= 0) {
          if (RoomModel* r = roomOf(i)) touched.insert({r->region, r->name});
          opDisconnect(i);
        }
      } else if (what < 21) {  // lobby
        i = freeSlot([&](int j) { return ready(j) && !slots_[j].lobby; });
        if (i >= 0) opLobby(i);
      } else if (what < 33) {  // create, sometimes two of one name at once
        i = freeSlot([&](int j) { return ready(j); });
        if (i < 0) continue;
        const Key key{slots_[i].region, kRoomNames[rng_() % 4]};
        if (touched.contains(key)) continue;
        touched.insert(key);
        const RoomOptions o{rng_() % 5 != 0, rng_() % 6 != 0, static_cast<std::uint8_t>(rng_() % 10 == 0 ? 0 : 2 + rng_() % 5), rng_() % 2 == 0};
        busy_.insert(i);
        if (!slots_[i].lobby && rng_() % 4 == 0) opLobby(i);
        opCreate(i, key, o);
        if (rng_() % 2 == 0) {
          const int j = freeSlot([&](int q) { return ready(q) && slots_[q].region == key.first; });
          if (j >= 0) {
            busy_.insert(j);
            opCreate(j, key, {true, true, 4, false});
          }
        }
      } else if (what < 45) {  // join, sometimes several into one room at once
        i = freeSlot([&](int j) { return ready(j); });
        if (i < 0) continue;
        // Mostly a room that exists.
        std::vector<std::string> there;
        for (auto& [k, r] : rooms_)
          if (k.first == slots_[i].region) there.push_back(k.second);
        const Key key{slots_[i].region, !there.empty() && rng_() % 4 != 0 ? there[rng_() % there.size()]
                                                                          : kRoomNames[rng_() % 4]};
        if (touched.contains(key)) continue;
        touched.insert(key);
        busy_.insert(i);
        if (!slots_[i].lobby && rng_() % 4 == 0) opLobby(i);
        // Now and then a leave right behind the request, alone in the room's round.
        if (rng_() % 6 == 0) {
          opJoin(i, key, true);
          continue;
        }
        opJoin(i, key);
        for (int extra = static_cast<int>(rng_() % 3); extra > 0; --extra) {
          const int j = freeSlot([&](int q) { return ready(q) && slots_[q].region == key.first; });
          if (j < 0) break;
          busy_.insert(j);
          opJoin(j, key);
        }
      } else if (what < 52) {  // leave
        i = freeSlot(untouchedMember);
        if (i >= 0) {
          touched.insert({slots_[i].region, slots_[i].room});
          opLeave(i);
        }
      } else if (what < 62) {  // instantiate
        i = freeSlot([&](int j) { return untouchedMember(j) && roomOf(j)->objs.size() < 6; });
        if (i >= 0) {
          touched.insert({slots_[i].region, slots_[i].room});
          opInstantiate(i, *roomOf(i));
        }
      } else if (what < 82) {  // calls
        i = freeSlot(untouchedMember);
        if (i >= 0) {
          touched.insert({slots_[i].region, slots_[i].room});
          opCalls(i, *roomOf(i));
        }
      } else if (what < 87) {  // buffered-call removal
        i = freeSlot(untouchedMember);
        if (i >= 0) {
          touched.insert({slots_[i].region, slots_[i].room});
          opRemove(i, *roomOf(i));
        }
      } else if (what < 94) {  // move or destroy an own object
        i = freeSlot(untouchedMember);
        if (i >= 0) {
          touched.insert({slots_[i].region, slots_[i].room});
          opDestroyOrMove(i, *roomOf(i), rng_() % 3 == 0);
        }
      } else if (what < 98) {  // nickname
        i = freeSlot([](int) { return true; });
        if (i >= 0) opNickname(i);
      } else {  // a stall short of the timeout: the client must still be there after it
        i = freeSlot([&](int j) { return slots_[j].connected; });
        if (i >= 0) {
          paused_.insert(i);
          stepFrames(active(), 30, steps());
          paused_.erase(i);
        }
      }
      if (i >= 0) busy_.insert(i);
      if (HasFatalFailure()) return;
    }
    // Everything sent this frame goes out together, so the races are real.
    for (World* w : active()) w->step(1.0f / 60.0f);
    resolve();
    if (HasFatalFailure()) return;
    settle();
    if (HasFatalFailure()) return;
    check();
  }

  void vanishRound() {
    const int i = freeSlot([&](int j) { return slots_[j].connected; });
    if (i < 0) return;
    beginRound();
    opVanish(i);
    if (HasFatalFailure()) return;
    settle();
    if (HasFatalFailure()) return;
    check();
  }

  // Remote copies come to rest where their owners put them.
  void checkSync() {
    stepFrames(active(), 60, steps());
    for (auto& [key, r] : rooms_)
      for (auto& [root, o] : r.objs) {
        GameObject* mine = o.ownerCopy.get();
        if (!mine || o.ownerDestroyed) continue;
        const Vec3 at = mine->transform().position();
        for (auto& [m, info] : r.members) {
          if (m == o.owner) continue;
          NetworkView* copy = net(m).findView(o.root);
          ASSERT_NE(copy, nullptr);
          const Vec3 p = copy->gameObject().transform().position();
          EXPECT_NEAR(p.x, at.x, 1e-3);
          EXPECT_NEAR(p.z, at.z, 1e-3);
        }
      }
  }

  // A bare protocol client joins every room it can and reads the cache the server replays: the
  // instantiations and buffered calls of the players present, each once, in order, and nothing
  // of a removed call or a departed player (which the clients would drop without running).
  void auditCaches() {
    if (connectedCount() >= kMaxUsers) {
      beginRound();
      opDisconnect(1);
      settle();
      if (HasFatalFailure()) return;
    }
    auto show = [](const proto::Message& m) -> std::string {
      if (auto* i = std::get_if<proto::Instantiate>(&m))
        return "I " + std::to_string(i->sender) + " " + std::to_string(i->viewIds.empty() ? 0 : i->viewIds[0]);
      if (auto* c = std::get_if<proto::Call>(&m)) {
        const auto* tag = c->args.empty() ? nullptr : std::get_if<std::string>(&c->args[0]);
        return "C " + std::to_string(c->sender) + " " + std::to_string(c->viewId) + " " + (tag ? *tag : "?");
      }
      return "";
    };
    for (auto& [key, r] : rooms_) {
      if (!r.open || static_cast<int>(r.members.size()) >= r.maxPlayers) continue;
      SCOPED_TRACE("cache of " + key.first + "/" + key.second);
      server::test::RawClient raw(server_->port());
      auto wait = [&](const std::function<bool()>& done) {
        return stepWhile([&] {
          raw.pump(0);
          return done() || raw.disconnected;
        }) && !raw.disconnected;
      };
      ASSERT_TRUE(wait([&] { return raw.connected; }));
      raw.send(proto::Hello{kVersion, key.first});
      ASSERT_TRUE(wait([&] { return raw.count<proto::Welcome>() == 1; }));
      raw.send(proto::JoinRoom{key.second, "audit"});
      raw.send(proto::StatsRequest{});
      ASSERT_TRUE(wait([&] { return raw.count<proto::Stats>() == 1; }));
      std::vector<std::string> got, want;
      bool joined = false;
      for (auto& m : raw.received) {
        if (std::holds_alternative<proto::Joined>(m)) joined = true;
        if (joined && !show(m).empty()) got.push_back(show(m));
      }
      ASSERT_TRUE(joined);
      for (auto& c : r.cache)
        want.push_back(c.call ? "C " + std::to_string(c.senderActor) + " " + std::to_string(c.viewId) + " " + c.tag
                              : "I " + std::to_string(c.senderActor) + " " + std::to_string(c.viewId));
      EXPECT_EQ(got, want);
      ++tally_["audited"];
    }
  }

  // --- chaos: any operations on any rooms at once --------------------------------------------
  // Outcomes are then the server's to order; what must hold whatever the order: every member of a
  // room sees the same players, the lobbies list the rooms there are, the server counts them.
  void chaosRound() {
    beginRound();
    const int ops = 2 + static_cast<int>(rng_() % 6);
    for (int k = 0; k < ops; ++k) {
      const int i = freeSlot([](int) { return true; });
      if (i < 0) break;
      busy_.insert(i);
      WorldScope scope(slots_[i].peer->world);
      NetworkClient& n = net(i);
      const Key key{slots_[i].region, kRoomNames[rng_() % 2]};
      const unsigned what = rng_() % 10;
      if (!n.isConnected()) {
        if (n.connectToRegion(kChurnRegions[rng_() % 2])) {
          slots_[i].region = n.region();
          pending_.push_back({Pending::Connect, i, lis(i).events.size(), {}, {}, {}});
        }
      } else if (!n.inRoom()) {
        if (what < 2) {
          n.disconnect();
        } else if (what < 3) {
          n.joinLobby();
          if (!slots_[i].lobby) slots_[i].listFrom = lis(i).lists.size();
          slots_[i].lobby = true;
        } else if (what < 6) {
          opCreate(i, key, {true, true, static_cast<std::uint8_t>(1 + rng_() % 4), false});
        } else {
          opJoin(i, key, what == 9);
        }
      } else if (what < 2) {
        n.leaveRoom(false);
        pending_.push_back({Pending::Leave, i, lis(i).events.size(), {}, {}, {}});
      } else if (what < 3) {
        n.disconnect();
      } else if (what < 5) {
        n.instantiate("Body", {1, 0, 1}, Quat::identity());
      } else {
        NetworkView* v = n.findView(kSceneView);
        ASSERT_NE(v, nullptr);
        if (what == 9) n.removeBufferedCalls(*v);
        else v->rpc("Say", static_cast<CallTarget>(rng_() % proto::kCallTargetCount), std::string("x"), 0);
      }
    }
    for (World* w : active()) w->step(1.0f / 60.0f);
    awaitPending();
    if (HasFatalFailure()) return;
    pending_.clear();
    // The rooms as their members see them.
    rooms_.clear();
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
      Slot& s = slots_[i];
      s.connected = net(i).isConnected();
      s.room.clear();
      s.lobby = s.connected && net(i).inLobby();
      const Room* room = net(i).currentRoom();
      if (!room) continue;
      s.room = room->name();
      RoomModel& r = rooms_[{s.region, s.room}];
      r.region = s.region;
      r.name = s.room;
      r.maxPlayers = room->maxPlayers();
      const Player* me = net(i).localPlayer();
      ASSERT_NE(me, nullptr);
      r.members[i] = {me->actorId, me->nickname};
    }
    for (auto& [key, r] : rooms_) tally_["members"] += static_cast<int>(r.members.size());
    tally_["rooms"] += static_cast<int>(rooms_.size());
    settle();
    if (HasFatalFailure()) return;
    checkRooms(false);
  }

  // The server and 8 to 20 clients of the seed; two watchers stay in the lobbies of both regions
  // throughout, the others churn. Returns how many churn.
  int startClients() {
    rng_.seed(GetParam());
    startChurnServer();
    if (HasFatalFailure()) return 0;
    const int clients = 8 + static_cast<int>(rng_() % 13);
    slots_.resize(2 + clients);
    for (int i = 0; i < 2 + clients; ++i) {
      slots_[i].watcher = i < 2;
      makePeer(i);
    }
    for (int i = 0; i < 2; ++i) {
      slots_[i].region = kChurnRegions[i];
      EXPECT_TRUE(net(i).connectToRegion(kChurnRegions[i]));
      EXPECT_TRUE(stepWhile([&] { return net(i).isConnected(); }));
      slots_[i].connected = net(i).isConnected();
      opLobby(i);
    }
    return clients;
  }

  std::mt19937 rng_;
  std::vector<Slot> slots_;
  std::map<Key, RoomModel> rooms_;
  std::set<int> allViews_;
  std::set<int> paused_;
  std::set<int> busy_;
  std::vector<Pending> pending_;
  std::map<std::string, std::vector<std::string>> expEvents_, expLines_;
  std::map<std::string, std::size_t> eventsFrom_;
  std::size_t journalFrom_ = 0;
  int connectedAtStart_ = 0;
  int connectsThisRound_ = 0;
  int nextTag_ = 1;
  int round_ = 0;
  std::map<std::string, int> tally_;
  std::mutex logMutex_;
  std::vector<std::string> serverLog_;
};

TEST_P(ChurnTest, RoomsCallsAndListsStaySoundUnderChurn) {
  const int clients = startClients();
  if (HasFatalFailure()) return;
  const int rounds = 150;
  const int vanishAt = static_cast<int>(rng_() % rounds);
  for (int r = 0; r < rounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r) + " of seed " + std::to_string(GetParam()));
    if (r == vanishAt) vanishRound();
    else playRound();
    if (HasFatalFailure() || HasFailure()) return;
  }
  checkSync();
  if (HasFatalFailure()) return;
  auditCaches();
  // What the schedule covered, for whoever reads the log of a failing seed.
  std::cout << "seed " << GetParam() << ": " << clients << " clients;";
  for (auto& [what, n] : tally_) std::cout << " " << what << " " << n;
  std::cout << "\n";
}

TEST_P(ChurnTest, RoomsStayConsistentWhateverOrderTheServerPicks) {
  const int clients = startClients();
  if (HasFatalFailure()) return;
  for (int r = 0; r < 120; ++r) {
    SCOPED_TRACE("chaos round " + std::to_string(r) + " of seed " + std::to_string(GetParam()));
    chaosRound();
    if (HasFatalFailure() || HasFailure()) return;
  }
  std::cout << "seed " << GetParam() << ": " << clients << " clients; rooms seen " << tally_["rooms"] << ", members "
            << tally_["members"] << "\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChurnTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
}  // namespace engine::net::test

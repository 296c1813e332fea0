/*
 * Runs a complete multiplayer session inside one test: a server thread on loopback, and peers that
 * each own a world, a client and a listener. A test starts the server, adds peers, then connects,
 * creates or joins, and those helpers step the peers' worlds together until the outcome shows.
 * Remote calls end in Receiver components, which write to one journal shared by the worlds, while
 * client callbacks end in the peer's own Listener. Client worlds move only when stepped, through
 * helpers such as until() and frames(), so a test has to step before it reads results.
 */
#pragma once
// Several client worlds in one process against a real server on a loopback port.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkClient.h"
#include "engine/net/NetworkView.h"
#include "engine/net/TransformSync.h"
#include "server/Server.h"

namespace engine::net::test {

using Journal = std::shared_ptr<std::vector<std::string>>;

// Streams whichever alternative the variant holds, without quotes or a type mark, so the text "3"
// and the int 3 look alike in the journal.
inline std::string show(const Value& v) {
  return std::visit(
      [](auto& x) {
        std::ostringstream s;
        s << x;
        return s.str();
      },
      v);
}

// Records the remote calls that reach it: "<tag>.<method>(<args>)<-<sender actor>".
class Receiver : public Component {
 public:
  Receiver() = default;
  Receiver(Journal j, std::string tag) : journal(std::move(j)), tag(std::move(tag)) {}
  void Hit(float damage) { note("Hit", {damage}); }
  void Own(int n) { note("Own", {n}); }
  void Plain(int n) { note("Plain", {n}); }
  void Say(std::string text, int kind) { note("Say", {text, kind}); }
  // The table is built on the first call and then shared by the Receivers of every world. Plain is
  // registered with kByName but without kRemote, and Own adds kOwnerOnly, so a test can tell these
  // kinds of access apart.
  const MethodTable* methods() const override {
    static const MethodTable table = [] {
      MethodTable t;
      t.add("Hit", &Receiver::Hit, kRemote);
      t.add("Own", &Receiver::Own, kRemote | kOwnerOnly);
      t.add("Plain", &Receiver::Plain, kByName);
      t.add("Say", &Receiver::Say, kRemote);
      return t;
    }();
    return &table;
  }
  // With the tag "a:body", Hit(2.5) sent by actor 1 becomes "a:body.Hit(2.5)<-1". The arrow part
  // is left out when the world has no client or the client reports no call sender.
  void note(const char* method, std::vector<Value> args) {
    std::string line = tag + "." + method + "(";
    for (std::size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + show(args[i]);
    line += ")";
    if (auto* c = world().system<NetworkClient>(); c && c->callSender()) line += "<-" + std::to_string(c->callSender()->actorId);
    // A default-constructed Receiver has no journal, and its lines are dropped.
    if (journal) journal->push_back(line);
  }
  Journal journal;
  std::string tag;
};

// Records the client's callbacks.
class Listener : public NetworkBehaviour {
 public:
  void onConnected() override { add("connected"); }
  void onDisconnected(int cause) override { add("disconnected " + std::to_string(cause)); }
  // A room "a" with a limit of 10 and 3 players gives "list a/10/3". The hook runs inside add(),
  // before the entries are stored, so a hook that looks at lists does not find this update yet.
  void onRoomListUpdate(const std::vector<RoomInfo>& entries) override {
    std::string line = "list";
    for (auto& e : entries)
      line += " " + e.name + "/" + std::to_string(e.maxPlayers) + "/" + std::to_string(e.playerCount);
    add(line);
    lists.push_back(entries);
  }
  void onJoinedRoom() override { add("joined"); }
  void onJoinRoomFailed(int code, const std::string&) override { add("join failed " + std::to_string(code)); }
  void onCreateRoomFailed(int code, const std::string&) override { add("create failed " + std::to_string(code)); }
  void onLeftRoom() override { add("left"); }
  void onPlayerEntered(const Player& p) override { add("entered " + p.nickname); }
  void onPlayerLeft(const Player& p) override { add("player left " + p.nickname); }

  void add(std::string line) {
    // Stored before the hook runs, so a hook that calls saw() or count() already finds this event.
    events.push_back(line);
    if (hook) hook(line);
  }
  // Compares whole lines over the listener's full history, so an event from an earlier step of the
  // test counts too.
  bool saw(const std::string& line) const { return std::find(events.begin(), events.end(), line) != events.end(); }
  int count(const std::string& line) const { return static_cast<int>(std::count(events.begin(), events.end(), line)); }

  std::vector<std::string> events;
  std::vector<std::vector<RoomInfo>> lists;
  std::function<void(const std::string&)> hook;
};

// One player: a world with a client and a listener object.
struct Peer {
  // world is declared before net and therefore built first, which attach() needs. The listener
  // object is kept across loads because addPeer() loads a scene right after construction, and the
  // raw listener pointer must stay valid.
  Peer(const Catalog& catalog, const std::string& address, std::string name, Journal journal)
      : world(WorldOptions{&catalog, nullptr, 7, name}), net(NetworkClient::attach(world)) {
    WorldScope scope(world);
    net.settings().serverAddress = address;
    net.setNickname(name);
    auto& o = world.createObject("listener");
    world.keepAcrossLoads(o);
    listener = &o.addComponent<Listener>();
    net.addListener(*listener);
    this->journal = std::move(journal);
  }
  World world;
  NetworkClient& net;
  Listener* listener;
  Journal journal;
};

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal_ = std::make_shared<std::vector<std::string>>();
    // The body: a root view and a child view, each with a receiver; the root also syncs.
    catalog_.addTemplate("Body", [j = journal_](World& w) -> GameObject& {
      auto& root = w.createObject("Body");
      root.addComponent<NetworkView>();
      root.addComponent<Receiver>(j, w.name() + ":body");
      // A second receiver on the same object, disabled and tagged apart, so the journal shows
      // which of the two a call reached.
      auto& off = root.addComponent<Receiver>(j, w.name() + ":body-off");
      off.setEnabled(false);
      root.addComponent<TransformSync>();
      auto& limb = w.createObject("Limb", &root.transform());
      limb.addComponent<NetworkView>();
      limb.addComponent<Receiver>(j, w.name() + ":limb");
      return root;
    });
    // Both scenes give their Chat object view id 5; only the tag, such as "a:chat1" or "a:chat2",
    // tells which scene's object took a call.
    for (int index : {1, 2})
      catalog_.addScene(index, "scene" + std::to_string(index), [j = journal_, index](World& w) {
        auto& chat = w.createObject("Chat");
        chat.addComponent<NetworkView>().setViewId(5);
        chat.addComponent<Receiver>(j, w.name() + ":chat" + std::to_string(index));
      });
  }
  void TearDown() override {
    // Clients go first, while their server still runs. Their worlds were given a pointer to
    // catalog_, so they must also be gone before that member is.
    peers_.clear();
    server_.reset();
  }

  void startServer(server::ServerOptions o = {}) {
    // Overrides whatever the caller set. Port 0 lets the system pick a free port, which address()
    // reads back, so the server must be started before a peer is added.
    o.bind = "127.0.0.1";
    o.port = 0;
    server_ = std::make_unique<server::ServerThread>(o);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  Peer& addPeer(const std::string& name) {
    // Held by pointer, so references returned for earlier peers stay valid when the vector grows.
    peers_.push_back(std::make_unique<Peer>(catalog_, address(), name, journal_));
    Peer& p = *peers_.back();
    p.world.loadSceneNow(1);
    return p;
  }
  std::vector<World*> worlds() {
    std::vector<World*> w;
    for (auto& p : peers_) w.push_back(&p->world);
    return w;
  }
  bool until(const std::function<bool()>& done) { return stepUntil(worlds(), done); }
  void frames(int n) { stepFrames(worlds(), n); }

  bool connect(Peer& p) {
    WorldScope s(p.world);
    if (!p.net.connectUsingSettings()) return false;
    // The wait also stops on "disconnected 1", so such a failure is reported without waiting for
    // stepUntil to give up; the last isConnected() decides the result.
    return until([&] { return p.net.isConnected() || p.listener->saw("disconnected 1"); }) && p.net.isConnected();
  }
  bool create(Peer& p, const std::string& room, std::uint8_t max = 8) {
    if (!p.net.isConnected() && !connect(p)) return false;
    if (!p.net.createRoom(room, {true, true, max, true})) return false;
    return until([&] { return p.net.inRoom() || p.listener->saw("create failed 4"); }) && p.net.inRoom();
  }
  bool join(Peer& p, const std::string& room) {
    if (!p.net.isConnected() && !connect(p)) return false;
    if (!p.net.joinRoom(room)) return false;
    // Only entering the room ends this wait early; a join that is refused keeps stepping until
    // stepUntil gives up.
    return until([&] { return p.net.inRoom(); });
  }
  // A server with players "a" (who created room "r") and "b" in it: peers_[0] and peers_[1].
  bool roomOfTwo(server::ServerOptions o = {}) {
    startServer(o);
    Peer& a = addPeer("a");
    Peer& b = addPeer("b");
    // The && keeps the order: b asks to join only once a is inside, so the room exists by then.
    return create(a, "r") && join(b, "r");
  }
  GameObject* spawn(Peer& p) {
    WorldScope s(p.world);
    return p.net.instantiate("Body", {1, 2, 3}, Quat::identity());
  }
  std::vector<std::string> linesOf(const std::string& prefix) const {
    std::vector<std::string> out;
    // rfind at position 0 tests only the start of the line. The prefix "a:body" also picks up the
    // "a:body-off" lines; "a:body." does not.
    for (auto& l : *journal_)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  Catalog catalog_;
  Journal journal_;
  std::unique_ptr<server::ServerThread> server_;
  std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace engine::net::test

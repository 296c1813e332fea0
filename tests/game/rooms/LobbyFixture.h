/*
 * Runs several game clients inside one test process and steps their worlds together until a
 * condition holds. LobbyTest registers the scenes, starts a room server and adds clients; creating
 * a client fixes its server address, so the server has to be started first. The menu builder
 * copies the addresses of the TextSite pages into the lobby as the scene loads, so changes to the
 * setup must precede that load. From then on until() and run() move game time for all clients at
 * once, while each client's Journal notes the network callbacks in order.
 */
#pragma once
// Menu clients against a real room server and a real HTTP server on loopback ports: each client
// is a world whose menu scene holds the lobby with its overlay, panels, labels and buttons.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Graphic.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkClient.h"
#include "game/rooms/CloudRegion.h"
#include "game/rooms/NetworkLobby.h"
#include "server/Server.h"

namespace game::test {

// Plain texts by path, served over HTTP on a loopback port and changed while a test runs. A
// path can fail a number of times (status 500) or hold its answers until released.
class TextSite {
 public:
  TextSite() {
    // One request per connection, so no idle connection stays open between a test's requests.
    server_.set_keep_alive_max_count(1);
    server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      // Handlers run on the HTTP server's threads while the test thread changes the pages, so both
      // sides take this mutex.
      std::unique_lock lock(mutex_);
      Page& page = pages_[req.path];
      // Counted before the wait, so a test can see through requests() that a held request has
      // arrived.
      ++page.requests;
      // Waiting gives up the mutex, so set() and hold() can still run. The page reference stays
      // valid because a std::map does not move its elements when others are added. The body is
      // read after the wait: a text set during the hold is the one answered.
      changed_.wait(lock, [&] { return !page.held || closing_; });
      if (page.failures > 0 || !page.exists) {
        // After fail(path, 2) two requests get 500 and the third gets the text. A path that was
        // never set answers 404 and still uses up its failures.
        if (page.failures > 0) --page.failures;
        res.status = page.exists ? 500 : 404;
        return;
      }
      res.set_content(page.body, "text/plain");
    });
    // Binding comes before the thread starts, so the port is known to url() as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  }
  ~TextSite() {
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex so that a handler between its check and its wait cannot miss the
      // wake-up. Held requests have to be released first, or the join below would wait for them
      // without end.
      closing_ = true;
    }
    changed_.notify_all();
    server_.stop();
    thread_.join();
  }
  // The path needs its leading slash, since pages are keyed by the request path, as in "/version".
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void set(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    pages_[path].body = std::move(body);
    pages_[path].exists = true;
  }
  void fail(const std::string& path, int times) {
    std::lock_guard lock(mutex_);
    // Replaces the number of failures still due rather than adding to it.
    pages_[path].failures = times;
  }
  void hold(const std::string& path, bool held) {
    {
      std::lock_guard lock(mutex_);
      pages_[path].held = held;
    }
    changed_.notify_all();
  }
  int requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // Looks the path up without creating a page, so asking about an unrequested path gives 0 and
    // leaves the map as it was.
    auto it = pages_.find(path);
    return it == pages_.end() ? 0 : it->second.requests;
  }

 private:
  struct Page {
    std::string body;
    // Tells a page with an empty text from an entry that a request, fail() or hold() created.
    bool exists = false;
    int failures = 0;
    bool held = false;
    int requests = 0;
  };
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool closing_ = false;
  std::map<std::string, Page> pages_;
};

// Records the client's callbacks with the game time they came at.
class Journal : public engine::net::NetworkBehaviour {
 public:
  void onConnected() override { add("connected"); }
  void onDisconnected(int cause) override { add("disconnected " + std::to_string(cause)); }
  void onJoinedRoom() override { add("joined"); }
  void onJoinRoomFailed(int, const std::string&) override { add("join failed"); }
  void onCreateRoomFailed(int, const std::string&) override { add("create failed"); }
  void onLeftRoom() override { add("left"); }
  void add(const std::string& line) {
    // The line and its time are stored before the hook runs, so a hook that reads the journal
    // finds the current event in it. Both vectors grow together; timesOf() pairs them by index, so
    // a test that clears one and then wants times must clear the other.
    events.push_back(line);
    times.push_back(world().time().time);
    if (hook) hook(line);
  }
  int count(const std::string& line) const { return static_cast<int>(std::count(events.begin(), events.end(), line)); }
  std::vector<double> timesOf(const std::string& line) const {
    std::vector<double> out;
    for (std::size_t i = 0; i < events.size(); ++i)
      if (events[i] == line) out.push_back(times[i]);
    return out;
  }
  std::vector<std::string> events;
  std::vector<double> times;
  std::function<void(const std::string&)> hook;
};

inline constexpr int kMenu = 1;
inline constexpr int kGame = 2;

// What the test menu scene gives its lobby.
struct MenuSetup {
  std::string versionAddress;
  std::string infoLinkAddress;
  std::string communityLink = "https://community.example/invite";
};

// One player: a world, its network client and a journal. The world is declared before the client
// reference because members are initialised in that order and attach() needs a finished world.
struct LobbyClient {
  LobbyClient(const engine::Catalog& catalog, const std::string& address, std::uint64_t seed)
      : world(engine::WorldOptions{&catalog, engine::Settings::inMemory(), seed, "client" + std::to_string(seed)}),
        net(engine::net::NetworkClient::attach(world)) {
    engine::WorldScope scope(world);
    net.settings().serverAddress = address;
    auto& o = world.createObject("journal");
    // The journal outlives the change from menu to game scene, so the pointer to it and its
    // recorded events stay usable after a match loads.
    world.keepAcrossLoads(o);
    journal = &o.addComponent<Journal>();
    // Registered before any menu is loaded, which is why a journal hook still sees the lobby's
    // state from before the lobby handles the same callback.
    net.addListener(*journal);
  }
  // Runs f with this client's world as the current one. Calls such as NetworkLobby::Instance()
  // take no world, so with several clients in the process they need this scope to find the right
  // one.
  template <class F>
  decltype(auto) in(F&& f) {
    engine::WorldScope scope(world);
    return f();
  }
  NetworkLobby& lobby() {
    // Looked up on each call rather than kept, because every load of the menu scene builds a new
    // lobby.
    NetworkLobby* l = in([] { return NetworkLobby::Instance(); });
    EXPECT_NE(l, nullptr);
    return *l;
  }
  std::string status() { return lobby().StatusText->text(); }
  std::string players() { return lobby().PlayersText->text(); }
  std::string ping() { return lobby().PingText->text(); }
  std::string infoLabel() { return lobby().InfoLabel->text(); }
  bool overlay() { return lobby().ConnectingOverlay->activeSelf(); }
  bool searching() { return lobby().SearchingPanel->activeSelf(); }
  // The lobby has no field for the panel, so it is reached as the parent of the info button, which
  // is how buildMenu() nests them.
  bool infoPanel() { return lobby().InfoButton->transform().parent()->gameObject().activeSelf(); }
  bool play() { return lobby().PlayButton->interactable; }
  bool region(int i) { return lobby().RegionButtons[static_cast<std::size_t>(i)]->interactable; }
  int cloudRegion() { return in([] { return CloudRegion(); }); }
  std::string roomName() {
    const engine::net::Room* r = net.currentRoom();
    return r ? r->name() : std::string();
  }
  void profile(int level, const char* nickname) {
    if (level >= 0) world.settings().setInt("lvl", level);
    if (nickname) world.settings().setString("n", nickname);
  }
  void enterMenu() { world.loadSceneNow(kMenu); }

  engine::World world;
  engine::net::NetworkClient& net;
  Journal* journal = nullptr;
};

// Holds the servers, scenes and clients of one test. The clients are declared last and so
// destroyed first, before the catalogs their worlds point to.
class LobbyTest : public ::testing::Test {
 protected:
  LobbyTest() {
    site.set("/version", std::string(engine::Application::version()));
    site.set("/info", "000");
    setup.versionAddress = site.url("/version");
    setup.infoLinkAddress = site.url("/info");
    // The builder runs at each load of the menu, so it reads setup and extraMenu as they are then,
    // not as they were in this constructor.
    catalog.addScene(kMenu, "Menu", [this](engine::World& w) { buildMenu(w); });
    catalog.addScene(kGame, "Game", [](engine::World& w) { w.createObject("Arena"); });
  }
  void TearDown() override {
    // Clients go before the servers, so they close while their server still exists.
    clients.clear();
    server.reset();
    handServer.reset();
  }

  void buildMenu(engine::World& w) {
    auto object = [&](const char* name, engine::GameObject* parent = nullptr) -> engine::GameObject& {
      return w.createObject(name, parent ? &parent->transform() : nullptr);
    };
    auto label = [&](const char* name, engine::GameObject* parent = nullptr) {
      return &object(name, parent).addComponent<engine::Text>();
    };
    auto& lobby = object("Lobby").addComponent<NetworkLobby>();
    lobby.ConnectingOverlay = &object("ConnectingOverlay");
    lobby.ConnectingOverlay->setActive(false);
    lobby.SearchingPanel = &object("SearchingPanel");
    lobby.SearchingPanel->setActive(false);
    lobby.StatusText = label("Status", lobby.SearchingPanel.get());
    lobby.PlayButton = &object("Play").addComponent<engine::Button>();
    lobby.MaintenanceText = label("Maintenance");
    lobby.PlayersText = label("Players");
    lobby.PingText = label("Ping");
    auto& infoPanel = object("InfoPanel");
    infoPanel.setActive(false);
    auto& infoButton = object("InfoButton", &infoPanel);
    lobby.InfoButton = &infoButton.addComponent<engine::Button>();
    lobby.InfoButton->interactable = false;
    lobby.InfoLabel = label("InfoLabel", &infoButton);
    // Buttons are added in the order of kRegions, so region(i) speaks of the region at index i.
    for (int i = 0; i < 7; ++i)
      lobby.RegionButtons.push_back(&object(NetworkLobby::kRegions[static_cast<std::size_t>(i)].data())
                                         .addComponent<engine::Button>());
    lobby.VersionAddress = setup.versionAddress;
    lobby.InfoLinkAddress = setup.infoLinkAddress;
    lobby.CommunityLink = setup.communityLink;
    // Runs last, when the lobby already has all its fields, so a test can add objects such as a
    // room manager to the finished menu.
    if (extraMenu) extraMenu(w);
  }

  void startServer(int maxUsers = 20, std::uint16_t port = 0) {
    server::ServerOptions o;
    o.bind = "127.0.0.1";
    // Port 0 lets the system pick a free one, which address() reads back.
    o.port = port;
    o.maxUsers = maxUsers;
    server = std::make_unique<server::ServerThread>(o);
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;
  }
  // A server that the stepping services by hand between rounds: a request sent in one frame is
  // answered in the next, so an answer takes exactly one frame of game time.
  void startHandServer(int maxUsers = 20) {
    server::ServerOptions o;
    o.bind = "127.0.0.1";
    o.port = 0;
    o.maxUsers = maxUsers;
    handServer = std::make_unique<server::Server>(o);
    std::string error;
    ASSERT_TRUE(handServer->start(&error)) << error;
  }
  std::string address() const {
    // The hand-serviced server takes precedence if both exist. With neither, the address has no
    // numeric port, which suits tests of a client that cannot connect.
    if (handServer) return "127.0.0.1:" + std::to_string(handServer->port());
    return server ? "127.0.0.1:" + std::to_string(server->port()) : "127.0.0.1:no-port";
  }

  // A client in the menu, with a level and a nickname in its profile (a negative level or a
  // null nickname leaves the key out).
  LobbyClient& addClient(int level = 3, const char* nickname = "tester", std::string serverAddress = {}) {
    // Held by pointer so that references returned earlier survive the vector's growth. The seed
    // also names the client: the first gets 1 and "client1", while bare clients count from 100.
    clients.push_back(std::make_unique<LobbyClient>(catalog, serverAddress.empty() ? address() : serverAddress,
                                                    static_cast<std::uint64_t>(clients.size() + 1)));
    LobbyClient& c = *clients.back();
    // The profile is written before the menu loads, so the lobby finds it from its first frame.
    c.profile(level, nickname);
    c.enterMenu();
    return c;
  }
  // A bare client (no lobby) that holds a place on the server or a room.
  LobbyClient& addBareClient() {
    clients.push_back(std::make_unique<LobbyClient>(bare, address(), static_cast<std::uint64_t>(clients.size() + 100)));
    return *clients.back();
  }

  // A server of one user, whose place a bare client holds.
  LobbyClient& occupyTheOnlyPlace() {
    startServer(1);
    LobbyClient& occupant = addBareClient();
    EXPECT_TRUE(occupant.net.connectUsingSettings());
    EXPECT_TRUE(until([&] { return occupant.net.isConnected(); }));
    return occupant;
  }

  std::vector<engine::World*> worlds() {
    std::vector<engine::World*> w;
    for (auto& c : clients) w.push_back(&c->world);
    return w;
  }
  // Steps all clients until done() holds. The limit is 20 s of real time, not game time, so long
  // waits in game time can pass quickly with a larger dt.
  bool until(const std::function<bool()>& done, float dt = 1.0f / 60.0f) {
    engine::StepOptions o;
    o.dt = dt;
    o.wallLimit = std::chrono::seconds(20);
    if (handServer) o.between = [this] { handServer->serviceOnce(1); };
    return engine::stepUntil(worlds(), done, o);
  }
  // Steps every world for `seconds` of game time.
  void run(double seconds, float dt = 1.0f / 60.0f) {
    const double end = clients.front()->world.time().time + seconds;
    // The first client's clock decides, so there must be at least one client. The small tolerance
    // absorbs rounding in the summed frame times, which could otherwise cost one extra frame.
    until([&] { return clients.front()->world.time().time >= end - 1e-6; }, dt);
  }
  bool connected(LobbyClient& c) {
    // Waits for the lobby's own flag as well as the network client's state. Bare clients have no
    // lobby, so helpers for them check the network client alone.
    return until([&] { return c.net.isConnected() && c.lobby().Connected; });
  }
  bool inRoom(LobbyClient& c, const std::string& name) {
    // The name is empty outside a room, so an empty name here would match a client that is in
    // none.
    return until([&] { return c.roomName() == name; });
  }
  // A bare client connected and in a new room of that name and limit.
  void holdRoom(LobbyClient& c, const std::string& name, std::uint8_t limit) {
    ASSERT_TRUE(c.net.connectUsingSettings());
    ASSERT_TRUE(until([&] { return c.net.isConnected(); }));
    ASSERT_TRUE(c.net.createRoom(name, {true, true, limit, true}));
    ASSERT_TRUE(until([&] { return c.roomName() == name; }));
  }
  // Rooms prefix + 1 to prefix + n, each full with one player.
  void fillRooms(const std::string& prefix, int n) {
    // A limit of 1 makes the creator fill the room alone. Each room takes one place on the server:
    // 20 rooms and a searching player need more than the default 20 users.
    for (int i = 1; i <= n; ++i) holdRoom(addBareClient(), prefix + std::to_string(i), 1);
  }
  void press(LobbyClient& c, const std::string& prefix, std::uint8_t limit, int slots, int scene = kGame) {
    // The slots come before the scene in press() but after it in StartMatchmaking(); both are int,
    // so a swap would compile unnoticed.
    c.in([&] { c.lobby().StartMatchmaking(prefix, limit, scene, slots); });
  }

  engine::ScopedLogCapture quiet;  // the retries' log lines stay out of the test output
  TextSite site;
  MenuSetup setup;
  engine::Catalog catalog;
  // Has no scenes registered, so clients made from it stay without a lobby.
  engine::Catalog bare;
  std::function<void(engine::World&)> extraMenu;
  std::unique_ptr<server::ServerThread> server;
  std::unique_ptr<server::Server> handServer;
  std::vector<std::unique_ptr<LobbyClient>> clients;
};

}  // namespace game::test

#include "apps/bleedout/Headless.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "apps/bleedout/DataDirLock.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/media/ui/Button.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkClient.h"
#include "game/common/ProfileKeys.h"
#include "game/match/GameManager.h"
#include "game/match/NetworkPlayer.h"
#include "game/rooms/NetworkLobby.h"
#include "game/scenes/EmbeddedServer.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "game/scenes/HeadlessBot.h"
#include "game/scenes/MenuLobby.h"
#include "game/scenes/MenuProfile.h"
#include "game/scenes/SetupScene.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kPressAgainSeconds = 1;   // a tap that found no room is repeated after this
constexpr double kJoinBudgetSeconds = 30;  // play starts then even if not everyone is in
constexpr double kReturnSeconds = 10;      // how long the clients get to get back to the menu
constexpr int kConnectTries = 3;           // a client that fails to connect this often in a row gives up
constexpr double kConnectTimeoutSeconds = 5;
constexpr double kWaitForOthersSeconds = 5;  // a lost client searches again after this, alone if need be

// What happens to one client's connection: matches joined, connections lost, failed tries.
class ConnectionWatch : public engine::net::NetworkBehaviour {
 public:
  void onConnected() override {
    connected = true;
    failuresInRow = 0;
  }
  void onDisconnected(int cause) override {
    if (cause == engine::net::kNoCause) {  // its own: a region switch or a leave
      connected = false;
      return;
    }
    if (connected) ++drops;
    else ++failuresInRow;
    connected = false;
    lastCause = cause;
  }
  void onJoinedRoom() override { ++matches; }

  bool connected = false;
  int matches = 0;
  int drops = 0;
  int failuresInRow = 0;
  int lastCause = -1;
};

struct Player {
  int index = 0;
  std::unique_ptr<engine::World> world;
  engine::net::NetworkClient* net = nullptr;
  ConnectionWatch* watch = nullptr;
  bool gaveUp = false;  // could not connect, try after try
  bool playing = false;    // its body is in a match now
  double outSince = 0;     // when it was last seen out of a match
  double lastPress = -1e9;
  std::string room;
  bool spawned = false;
  int bodies = 0;
  int pp = 0;
  game::HeadlessBot bot;  // walks, turns, jumps and fires the body in the match
  game::SetupPlayer setup;  // names a new profile in the setup scene
};

// A data directory of its own under the system's temporary folder, locked while the run lives and
// removed at its end; those of killed runs are removed by the next.
class TempDir {
 public:
  TempDir() {
    const fs::path root = fs::temp_directory_path();
    removeStaleTempDirs(root);
    std::string pattern = (root / (std::string(kTempDirPrefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return;
    lock_ = std::make_unique<DataDirLock>(pattern);
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::unique_ptr<DataDirLock> lock_;
};

std::unique_ptr<engine::World> makeClient(const Options& options, const fs::path& dataDir, int index) {
  const int profileIndex = options.clients == 1 ? engine::kSingleClient : index;
  auto world = std::make_unique<engine::World>(engine::WorldOptions{
      .catalog = &game::gameCatalog(),
      .settings = engine::Settings::openFile(engine::profileFile(dataDir, profileIndex)),
      .seed = static_cast<std::uint64_t>(index) + 1,
      .name = "client-" + std::to_string(index)});
  game::attachServices(*world, {.serverAddress = options.server});
  world->loadSceneNow(game::kSetupScene);
  return world;
}

// The lobby is ready for a tap: connected, the gate passed, no search and no room yet.
bool readyToPress(Player& p) {
  engine::WorldScope scope(*p.world);
  game::NetworkLobby* lobby = game::NetworkLobby::Instance();
  return lobby && lobby->Connected && !lobby->VersionCheckRunning && !lobby->searching() &&
         !(lobby->ConnectingOverlay && lobby->ConnectingOverlay->activeSelf()) && !p.net->inRoom() &&
         p.world->activeScene() == game::kMenuScene;
}

int bodiesIn(engine::World& world) {
  engine::WorldScope scope(world);
  return static_cast<int>(world.findAll<game::NetworkPlayer>().size());
}

}  // namespace

int runHeadless(const Options& options, std::ostream& out, const std::function<bool()>& keepGoing,
                std::ostream& messages) {
  std::unique_ptr<TempDir> temp;
  std::unique_ptr<DataDirLock> lock;
  fs::path dataDir;
  const char* envDir = std::getenv("BLEEDOUT_DATA_DIR");
  if (options.dataDir || (envDir && *envDir)) {
    dataDir = options.dataDir ? fs::path(*options.dataDir) : fs::path(envDir);
    lock = std::make_unique<DataDirLock>(dataDir);
    if (!lock->held()) {
      out << "bleedout: " << lock->error() << "\n";
      return 1;
    }
  } else {
    temp = std::make_unique<TempDir>();
    dataDir = temp->path();
    if (dataDir.empty()) {
      out << "bleedout: cannot make a temporary data directory\n";
      return 1;
    }
  }

  if (options.server.empty()) game::sizeEmbeddedServer(options.clients);
  const std::string serverName = options.server.empty() ? "the embedded server" : options.server;
  std::vector<Player> players(static_cast<std::size_t>(options.clients));
  for (int i = 0; i < options.clients; ++i) {
    Player& p = players[static_cast<std::size_t>(i)];
    p.index = i;
    p.world = makeClient(options, dataDir, i);
    p.net = &engine::net::NetworkClient::attach(*p.world);
    // A try that goes unanswered fails within a few seconds, so that a wrong address is told soon.
    p.net->settings().timeoutSeconds = kConnectTimeoutSeconds;
    engine::GameObject& watcher = p.world->createObject("connection watch");
    p.world->keepAcrossLoads(watcher);
    p.watch = &watcher.addComponent<ConnectionWatch>();
    p.net->addListener(*p.watch);
    p.setup.name = "Headless" + std::to_string(i);
  }

  // Frames at the wall clock's pace, so the service sees the traffic of real players.
  double now = 0;
  auto next = Clock::now();
  auto frame = [&] {
    for (Player& p : players) {
      p.setup.drive(*p.world);
      p.bot.drive(*p.world);
      p.world->step(static_cast<float>(kFrameSeconds));
    }
    now += kFrameSeconds;
    next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
    const auto wall = Clock::now();
    if (next < wall - std::chrono::milliseconds(250)) next = wall;  // fallen behind: do not race
    std::this_thread::sleep_until(next);
  };
  auto going = [&] { return !keepGoing || keepGoing(); };

  auto observe = [&](Player& p) {
    if (const engine::net::Room* room = p.net->currentRoom()) p.room = room->name();
    engine::WorldScope scope(*p.world);
    p.playing = game::NetworkPlayer::Local() != nullptr;
    if (p.playing) {
      p.spawned = true;
      p.outSince = now;
    }
    if (!p.gaveUp && !p.spawned && p.watch->failuresInRow >= kConnectTries) {
      p.gaveUp = true;
      messages << "bleedout: client " << p.index << " gives up on " << serverName << " after " << kConnectTries
               << " tries: " << engine::net::causeName(p.watch->lastCause) << std::endl;
    }
  };
  // A client in the menu taps play, as a player would, once a second until it is in a match.
  auto press = [&](Player& p) {
    if (p.gaveUp || now - p.lastPress < kPressAgainSeconds || !readyToPress(p)) return;
    engine::WorldScope scope(*p.world);
    if (game::pressFirstServerEntry(*p.world)) p.lastPress = now;
  };

  // Join one after the other, so that each finds the room of the ones before it.
  double playFrom = -1;
  while (going() && playFrom < 0) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      Player& p = players[i];
      observe(p);
      const bool previousDone = i == 0 || players[i - 1].spawned || players[i - 1].gaveUp || now > kJoinBudgetSeconds / 2;
      if (!p.spawned && previousDone) press(p);
    }
    const bool all = std::all_of(players.begin(), players.end(), [](const Player& p) { return p.spawned || p.gaveUp; });
    if (all || now >= kJoinBudgetSeconds) playFrom = now;
    frame();
  }
  const bool anyone = std::any_of(players.begin(), players.end(), [](const Player& p) { return p.spawned; });

  // One that lost its match (its connection dropped, the server came back) searches again, after
  // the ones before it are back in theirs, so that they find each other's room again.
  while (going() && anyone && now < playFrom + options.seconds) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      Player& p = players[i];
      observe(p);
      const bool previousDone = i == 0 || players[i - 1].playing || players[i - 1].gaveUp ||
                                now - players[i - 1].outSince > kWaitForOthersSeconds;
      if (!p.playing && previousDone) press(p);
    }
    frame();
  }

  // Everyone counts the bodies it sees, then leaves in the same frame.
  for (Player& p : players) {
    p.bodies = bodiesIn(*p.world);
    engine::WorldScope scope(*p.world);
    if (game::GameManager* manager = game::GameManager::Instance())
      manager->Leave();
    else
      p.net->leaveRoom(true);
  }
  const double returnBy = now + kReturnSeconds;
  auto back = [&] {
    return std::all_of(players.begin(), players.end(), [](const Player& p) {
      return !p.net->inRoom() && p.world->activeScene() == game::kMenuScene;
    });
  };
  while (going() && now < returnBy && !back()) frame();

  // Back in the menu, each collects the points of its match as its rewards.
  for (Player& p : players) p.pp = p.world->settings().getInt(game::keys::kMatchPoints, 0);
  auto collected = [&] {
    return std::all_of(players.begin(), players.end(), [](const Player& p) {
      return p.world->settings().getInt(game::keys::kMatchPoints, 0) <= 0;
    });
  };
  while (going() && now < returnBy && !collected()) {
    for (Player& p : players) {
      engine::WorldScope scope(*p.world);
      if (engine::GameObject* collect = p.world->find(game::kCollectButtonName))
        if (auto* button = collect->getComponent<engine::Button>()) game::tapButton(*p.world, *button);
    }
    frame();
  }

  bool everyone = true;
  for (Player& p : players) {
    const engine::Settings& profile = p.world->settings();
    everyone = everyone && p.spawned && p.watch->matches > 0;
    out << "client=" << p.index << " room=" << (p.room.empty() ? "-" : p.room)
        << " spawned=" << (p.spawned ? "yes" : "no") << " bodies=" << p.bodies << " pp=" << p.pp
        << " matches=" << p.watch->matches << " drops=" << p.watch->drops
        << " deaths=" << p.bot.deaths() << " respawns=" << p.bot.respawns()
        << " lvl=" << profile.getInt(game::keys::kLevel, 0) << " exp=" << profile.getInt(game::keys::kExperience, 0)
        << " shard=" << profile.getInt(game::keys::kShards, 0) << " token=" << profile.getInt(game::keys::kTokens, 0)
        << '\n';
  }
  out.flush();
  for (Player& p : players) {
    if (p.watch->matches > 0) continue;
    const int cause = p.watch->lastCause;
    messages << "bleedout: client " << p.index << " never joined a match: "
             << (cause < 0 ? std::string("no room was found in time") : std::string(engine::net::causeName(cause)) + " (" + serverName + ")")
             << std::endl;
  }
  players.clear();  // the worlds go before their data directory
  return everyone ? 0 : 1;
}

}  // namespace app

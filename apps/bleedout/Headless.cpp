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

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/media/ui/Button.h"
#include "engine/net/NetworkClient.h"
#include "game/common/ProfileKeys.h"
#include "game/match/GameManager.h"
#include "game/match/NetworkPlayer.h"
#include "game/rooms/NetworkLobby.h"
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

struct Player {
  int index = 0;
  std::unique_ptr<engine::World> world;
  engine::net::NetworkClient* net = nullptr;
  double lastPress = -1e9;
  std::string room;
  bool spawned = false;
  int bodies = 0;
  int pp = 0;
  game::HeadlessBot bot;  // walks, turns, jumps and fires the body in the match
  game::SetupPlayer setup;  // names a new profile in the setup scene
};

// A data directory of its own under the system's temporary folder; removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "bleedout-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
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

int runHeadless(const Options& options, std::ostream& out, const std::function<bool()>& keepGoing) {
  std::unique_ptr<TempDir> temp;
  fs::path dataDir;
  if (options.dataDir) {
    dataDir = *options.dataDir;
  } else {
    temp = std::make_unique<TempDir>();
    dataDir = temp->path();
    if (dataDir.empty()) {
      out << "bleedout: cannot make a temporary data directory\n";
      return 1;
    }
  }

  std::vector<Player> players(static_cast<std::size_t>(options.clients));
  for (int i = 0; i < options.clients; ++i) {
    Player& p = players[static_cast<std::size_t>(i)];
    p.index = i;
    p.world = makeClient(options, dataDir, i);
    p.net = &engine::net::NetworkClient::attach(*p.world);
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

  // Join one after the other, so that each finds the room of the ones before it.
  double playFrom = -1;
  while (going() && playFrom < 0) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      Player& p = players[i];
      if (const engine::net::Room* room = p.net->currentRoom()) p.room = room->name();
      {
        engine::WorldScope scope(*p.world);
        if (game::NetworkPlayer::Local()) p.spawned = true;
      }
      const bool previousDone = i == 0 || players[i - 1].spawned || now > kJoinBudgetSeconds / 2;
      if (!p.spawned && previousDone && now - p.lastPress >= kPressAgainSeconds && readyToPress(p)) {
        engine::WorldScope scope(*p.world);
        if (game::pressFirstServerEntry(*p.world)) p.lastPress = now;
      }
    }
    const bool all = std::all_of(players.begin(), players.end(), [](const Player& p) { return p.spawned; });
    if (all || now >= kJoinBudgetSeconds) playFrom = now;
    frame();
  }

  while (going() && now < playFrom + options.seconds) frame();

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
    everyone = everyone && p.spawned;
    out << "client=" << p.index << " room=" << (p.room.empty() ? "-" : p.room)
        << " spawned=" << (p.spawned ? "yes" : "no") << " bodies=" << p.bodies << " pp=" << p.pp
        << " deaths=" << p.bot.deaths() << " respawns=" << p.bot.respawns()
        << " lvl=" << profile.getInt(game::keys::kLevel, 0) << " exp=" << profile.getInt(game::keys::kExperience, 0)
        << " shard=" << profile.getInt(game::keys::kShards, 0) << " token=" << profile.getInt(game::keys::kTokens, 0)
        << '\n';
  }
  out.flush();
  players.clear();  // the worlds go before their data directory
  return everyone ? 0 : 1;
}

}  // namespace app

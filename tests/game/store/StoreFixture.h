#pragma once
// The game started on a profile file that may hold anything, next to a watching client with a
// clean profile, both in the menu against a real room server on loopback. Both press the first
// server-list entry, so they meet in one room; the test then plays, leaves and reads back what
// the game left in the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/render/WorldText.h"
#include "engine/media/ui/InputField.h"
#include "engine/net/NetworkClient.h"
#include "game/common/ProfileKeys.h"
#include "game/match/GameManager.h"
#include "game/match/NameCanvas.h"
#include "game/match/NetworkPlayer.h"
#include "game/rooms/ChatText.h"
#include "game/rooms/NetworkLobby.h"
#include "game/rooms/NetworkRoom.h"
#include "game/rooms/NicknameField.h"
#include "game/rooms/Server.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "game/scenes/MenuLobby.h"
#include "server/Server.h"
#include "tests/engine/core/TempDir.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {

namespace fs = std::filesystem;

struct Player {
  Player(std::unique_ptr<engine::Settings> settings, const std::string& address, std::uint64_t seed)
      : world(engine::WorldOptions{&gameCatalog(), std::move(settings), seed, "player" + std::to_string(seed)}),
        net(engine::net::NetworkClient::attach(world)) {
    engine::WorldScope scope(world);
    attachServices(world, {address});
    world.loadSceneNow(kMenuScene);
  }
  template <class F>
  decltype(auto) in(F&& f) {
    engine::WorldScope scope(world);
    return f();
  }
  // Past the version gate, as a player who waits for the play button.
  bool readyToPlay() {
    return in([] {
      NetworkLobby* lobby = NetworkLobby::Instance();
      return lobby && lobby->Connected && !lobby->VersionCheckRunning;
    });
  }
  void pressFirstEntry() {
    in([&] { world.find(kServerListName)->getComponentsInChildren<Server>().at(0)->JoinServer(); });
  }
  bool inMatch() {
    return in([] {
      NetworkRoom* room = NetworkRoom::Instance();
      return room && room->InGame && NetworkPlayer::Local() != nullptr;
    });
  }
  engine::InputField* nicknameInput() {
    auto fields = world.findAll<NicknameField>(true);
    return fields.empty() ? nullptr : fields[0]->NicknameInput.get();
  }
  std::string shownNickname() {
    engine::InputField* input = nicknameInput();
    return input ? input->text() : "<no field>";
  }
  // The player ends an edit of the nickname field without changing its text.
  void confirmNicknameField() {
    in([&] {
      if (engine::InputField* input = nicknameInput()) input->onEndEdit.invoke(input->text());
    });
  }

  engine::World world;
  engine::net::NetworkClient& net;
};

// The room server of GameTest; its own two worlds, which its stepping helpers replace.
class StoreTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    auto clean = engine::Settings::inMemory();
    clean->setString(keys::kNickname, "Watcher");
    clean->setInt(keys::kLevel, 5);
    watcher_ = std::make_unique<Player>(std::move(clean), address(), 1);
  }
  void TearDown() override {
    player_.reset();
    watcher_.reset();
    GameTest::TearDown();
  }

  std::vector<engine::World*> worlds() {
    std::vector<engine::World*> w{&watcher_->world};
    if (player_) w.push_back(&player_->world);
    return w;
  }
  bool until(const std::function<bool()>& done) {
    engine::StepOptions o;
    o.wallLimit = std::chrono::seconds(60);
    return engine::stepUntil(worlds(), done, o);
  }
  void play(double seconds) {
    const double end = player_->world.time().time + seconds;
    until([&] { return player_->world.time().time >= end - 1e-6; });
  }

  // Starts the game on `settings` and brings it into the watcher's room.
  // `shown` gets the menu's nickname field text.
  void startMatch(std::unique_ptr<engine::Settings> settings, std::string* shown = nullptr) {
    player_ = std::make_unique<Player>(std::move(settings), address(), 2);
    ASSERT_TRUE(until([&] { return watcher_->readyToPlay() && player_->readyToPlay(); }));
    if (shown) *shown = player_->shownNickname();
    watcher_->pressFirstEntry();
    ASSERT_TRUE(until([&] { return watcher_->inMatch(); }));
    player_->pressFirstEntry();
    ASSERT_TRUE(until([&] { return player_->inMatch() && seenBody() != nullptr; }));
  }
  // Leaves the room from the match and waits until the menu is back.
  void leaveMatch() {
    player_->in([] { GameManager::Instance()->Leave(); });
    ASSERT_TRUE(until([&] {
      return player_->world.activeScene() == kMenuScene && player_->in([] {
               NetworkRoom* room = NetworkRoom::Instance();
               return room && !room->InGame && NetworkLobby::Instance();
             });
    }));
  }

  // The watcher's copy of the player's body.
  NetworkPlayer* seenBody() {
    const engine::net::Player* owner = player_->net.localPlayer();
    if (!owner) return nullptr;
    return watcher_->in([&]() -> NetworkPlayer* {
      for (NetworkPlayer* p : watcher_->world.findAll<NetworkPlayer>(true))
        if (p->View && p->View->ownerActorId() == owner->actorId) return p;
      return nullptr;
    });
  }
  std::string seenNameTag() {
    NetworkPlayer* body = seenBody();
    return body && body->NameTag && body->NameTag->Label ? body->NameTag->Label->text() : "<no tag>";
  }
  // The skin the watcher sees the player wear: 0 for the template's look, i for Skins[i - 1],
  // -1 for a material that is neither.
  int seenSkin() {
    NetworkPlayer* body = seenBody();
    return watcher_->in([&] { return skinOf(body ? body->BodyRenderers : std::vector<engine::Ref<engine::Renderer>>{}); });
  }
  // The skin the player's own world shows on its first-person renderers.
  int ownSkin() {
    return player_->in([&] {
      NetworkPlayer* own = NetworkPlayer::Local();
      return skinOf(own ? own->OwnSkinRenderers : std::vector<engine::Ref<engine::Renderer>>{});
    });
  }
  static int skinOf(const std::vector<engine::Ref<engine::Renderer>>& renderers) {
    GameManager* manager = GameManager::Instance();
    if (!manager || renderers.empty() || !renderers[0]) return -1;
    const auto& material = renderers[0]->sharedMaterial();
    for (std::size_t i = 0; i < manager->Skins.size(); ++i)
      if (manager->Skins[i] == material) return static_cast<int>(i) + 1;
    return 0;
  }

  // What others see of a name: valid UTF-8 without control characters, "[", a level of 0 or
  // more, "] ", and no more than a nickname can carry.
  static void expectSaneName(const std::string& name) {
    EXPECT_EQ(cleanLine(name, name.size()), name) << "not valid UTF-8";
    for (std::size_t i = 0; i < name.size(); ++i) {
      const auto b = static_cast<unsigned char>(name[i]);
      EXPECT_FALSE(b < 0x20 || b == 0x7f) << "control character at " << i;
      if (b == 0xc2 && i + 1 < name.size()) {
        const auto next = static_cast<unsigned char>(name[i + 1]);
        EXPECT_FALSE(next >= 0x80 && next <= 0x9f) << "control character at " << i;
      }
    }
    EXPECT_TRUE(std::regex_search(name, std::regex(R"(^\[\d+\] )"))) << name;
    EXPECT_LE(name.size(), engine::net::proto::kMaxNicknameLength);
  }

  engine::test::TempDir dir_;
  std::unique_ptr<Player> watcher_;
  std::unique_ptr<Player> player_;
};

}  // namespace game::test

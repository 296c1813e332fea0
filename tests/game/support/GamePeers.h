#pragma once
// Several game clients in one process against a real room server on a loopback port: each is a
// world with the game's scenes, an in-memory profile and the game's engine services.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Settings.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/audio/AudioSystem.h"
#include "engine/net/NetworkClient.h"
#include "game/common/ProfileKeys.h"
#include "game/match/GameManager.h"
#include "game/match/NetworkPlayer.h"
#include "game/rooms/ChatMaster.h"
#include "game/rooms/NetworkRoom.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "server/Server.h"

namespace game::test {

struct Client {
  Client(const engine::Catalog& catalog, const std::string& address, const std::string& nickname,
         std::uint64_t seed)
      : world(engine::WorldOptions{&catalog, engine::Settings::inMemory(), seed, nickname}),
        net(engine::net::NetworkClient::attach(world)) {
    engine::WorldScope scope(world);
    attachServices(world, {address});
    audio = world.system<engine::AudioSystem>()->headless();
    net.setNickname(nickname);
  }

  // Calls `f` with this client's world current, as its own frames would.
  template <class F>
  decltype(auto) in(F&& f) {
    engine::WorldScope scope(world);
    return f();
  }

  engine::World world;
  engine::net::NetworkClient& net;
  engine::HeadlessAudioBackend* audio = nullptr;
};

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { startServer(); }
  void TearDown() override {
    clients_.clear();
    server_.reset();
  }

  void startServer() {
    server::ServerOptions o;
    o.bind = "127.0.0.1";
    o.port = 0;
    // The test clock runs many game seconds per second of the wall, so the bodies' ordinary sync
    // traffic would exceed a message rate that is counted against the wall.
    o.limits.messagesPerSecond = 1e6;
    o.limits.messageBurst = 1e6;
    server_ = std::make_unique<server::ServerThread>(o);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  // A client in the menu scene, with its room manager, a level and a stored skin.
  Client& addClient(const std::string& name, int skin = 0, int level = 3, const engine::Catalog* catalog = nullptr) {
    clients_.push_back(std::make_unique<Client>(catalog ? *catalog : gameCatalog(), address(),
                                                "[" + std::to_string(level) + "] " + name,
                                                static_cast<std::uint64_t>(clients_.size() + 11)));
    Client& c = *clients_.back();
    c.in([&] {
      c.world.settings().setInt(keys::kSkin, skin);
      c.world.loadSceneNow(kMenuScene);
    });
    return c;
  }

  std::vector<engine::World*> worlds() {
    std::vector<engine::World*> w;
    for (auto& c : clients_) w.push_back(&c->world);
    return w;
  }
  bool until(const std::function<bool()>& done) { return engine::stepUntil(worlds(), done); }
  void frames(int n) { engine::stepFrames(worlds(), n); }

  // The menu's lobby starts connecting by itself; this only makes sure of it.
  bool connect(Client& c) {
    c.in([&] { return c.net.connectUsingSettings(); });
    return until([&] { return c.net.isConnected(); });
  }

  // Joins (or, when it does not exist yet, creates) the room through the client library, with
  // the game scene set on the room manager as matchmaking sets it, then waits until the room
  // manager has the client in the game scene with its body.
  bool enterRoom(Client& c, const std::string& room = "ffa dm 1") {
    if (!c.net.isConnected() && !connect(c)) return false;
    const bool asked = c.in([&] {
      if (NetworkRoom* manager = NetworkRoom::Instance()) manager->GameSceneIndex = kArenaScene;
      return exists_ ? c.net.joinRoom(room) : c.net.createRoom(room, {true, true, 8, true});
    });
    if (!asked) return false;
    exists_ = true;
    return until([&] { return inGameWithBody(c); });
  }
  bool inGameWithBody(Client& c) {
    return c.in([&] {
      NetworkRoom* room = NetworkRoom::Instance();
      GameManager* manager = GameManager::Instance();
      return room && room->InGame && manager && manager->PlayerObject;
    });
  }

  int actorOf(Client& c) {
    const engine::net::Player* p = c.net.localPlayer();
    return p ? p->actorId : 0;
  }
  // The copy of `owner`'s body in `viewer`'s world, or null.
  NetworkPlayer* bodyOf(Client& viewer, Client& owner) {
    const int actor = actorOf(owner);
    return viewer.in([&]() -> NetworkPlayer* {
      for (NetworkPlayer* p : viewer.world.findAll<NetworkPlayer>(true))
        if (p->View && p->View->ownerActorId() == actor) return p;
      return nullptr;
    });
  }
  NetworkPlayer* localBody(Client& c) { return c.in([] { return NetworkPlayer::Local(); }); }

  // Alice (wearing `aliceSkin`) and Bob in one room, each with the other's body.
  void twoInARoom(int aliceSkin = 0) {
    alice_ = &addClient("Alice", aliceSkin);
    bob_ = &addClient("Bob");
    ASSERT_TRUE(enterRoom(*alice_));
    ASSERT_TRUE(enterRoom(*bob_));
    ASSERT_TRUE(until([&] { return bodyOf(*alice_, *bob_) && bodyOf(*bob_, *alice_); }));
  }
  Client* alice_ = nullptr;
  Client* bob_ = nullptr;

  std::unique_ptr<server::ServerThread> server_;
  std::vector<std::unique_ptr<Client>> clients_;
  bool exists_ = false;
};

}  // namespace game::test

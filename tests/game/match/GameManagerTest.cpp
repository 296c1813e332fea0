// The match manager in a room of the real server: one body per match, respawn at random spawn
// points, the fallbacks without a body or without spawn points, and leaving.

#include <gtest/gtest.h>

#include <set>

#include "engine/math/Print.h"
#include "game/scenes/ArenaScene.h"
#include "game/scenes/PlayerTemplate.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {
namespace {

using engine::Quat;
using engine::Vec3;

// The arena and the body, with a menu that has no room manager: the test spawns by hand.
const engine::Catalog& handCatalog() {
  // Built once, on the first call, and shared by reference afterwards. Being static, it outlives
  // each client that is handed its address.
  static const engine::Catalog catalog = [] {
    engine::Catalog c;
    c.addScene(kMenuScene, "Empty", [](engine::World& w) { w.createObject("Empty"); });
    c.addScene(kArenaScene, "Arena", &buildArenaScene);
    c.addTemplate(kPlayerTemplateName, &buildPlayerTemplate);
    return c;
  }();
  return catalog;
}

// Each test starts connected, in a room of its own making, with the arena loaded and no body
// spawned. Code that touches the client's world goes through in(), so that it runs in that
// client's context.
class GameManagerTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    client_ = &addClient("Alice", 0, 3, &handCatalog());
    ASSERT_TRUE(connect(*client_));
    ASSERT_TRUE(client_->in([&] { return client_->net.createRoom("arena", {true, true, 8, true}); }));
    // Creating the room only starts the request; the arena is loaded once the client is really
    // inside, since spawning needs a room.
    ASSERT_TRUE(until([&] { return client_->net.inRoom(); }));
    client_->in([&] { client_->world.loadSceneNow(kArenaScene); });
  }
  // Dereferences the instance unchecked, so it is usable only after SetUp has loaded the arena.
  GameManager& manager() { return *client_->in([] { return GameManager::Instance(); }); }
  // Counts in the whole world, so a stray second body shows up even when PlayerObject still points
  // at the first.
  std::size_t bodies() { return client_->in([&] { return client_->world.findAll<NetworkPlayer>(true).size(); }); }
  template <class F>
  decltype(auto) in(F&& f) {
    // A failed ASSERT inside the callable leaves only the callable; the test goes on after in().
    return client_->in(std::forward<F>(f));
  }

  Client* client_ = nullptr;
};

bool samePose(const engine::Transform& a, const engine::Transform& b) {
  // q and -q are the same rotation, hence the absolute value of the dot product. A dot of 0.9999
  // allows about 1.6 degrees (2 x acos 0.9999).
  return length(a.position() - b.position()) < 1e-4f && std::abs(dot(a.rotation(), b.rotation())) > 0.9999f;
}

TEST_F(GameManagerTest, SpawnsOneBodyPerMatchAtASpawnPoint) {
  in([&] {
    GameManager& m = manager();
    EXPECT_FALSE(m.Spawned);
    m.SpawnPlayer();
    ASSERT_TRUE(m.PlayerObject);
    EXPECT_TRUE(m.Spawned);
    engine::GameObject* first = m.PlayerObject.get();
    EXPECT_EQ(first->getComponent<NetworkPlayer>(), NetworkPlayer::Local());
    bool atAPoint = false;
    // The point is drawn at random, so a match with any of them will do.
    for (auto& p : m.SpawnPoints) atAPoint = atAPoint || samePose(first->transform(), *p);
    EXPECT_TRUE(atAPoint);

    m.SpawnPlayer();
    EXPECT_EQ(m.PlayerObject.get(), first) << "the second call changes nothing";
  });
  EXPECT_EQ(bodies(), 1u);
}

TEST_F(GameManagerTest, RespawnBeforeAnySpawnSpawns) {
  in([&] { manager().RespawnPlayer(); });
  EXPECT_TRUE(manager().Spawned);
  EXPECT_TRUE(manager().PlayerObject);
  EXPECT_EQ(bodies(), 1u);
}

TEST_F(GameManagerTest, RespawnMovesTheSameBodyToRandomSpawnPoints) {
  std::set<int> used;
  in([&] {
    GameManager& m = manager();
    m.SpawnPlayer();
    engine::GameObject* body = m.PlayerObject.get();
    for (int i = 0; i < 60; ++i) {
      // Moves the body off the points first; otherwise a respawn that did nothing would still
      // match the previous one.
      body->transform().setPosition({100, 100, 100});
      m.RespawnPlayer();
      ASSERT_EQ(m.PlayerObject.get(), body) << "moved, not re-created";
      int at = -1;
      // Without a break the last match wins, so points sharing a pose count as one index in the
      // set.
      for (std::size_t k = 0; k < m.SpawnPoints.size(); ++k)
        if (samePose(body->transform(), *m.SpawnPoints[k])) at = static_cast<int>(k);
      ASSERT_GE(at, 0) << "respawned off every spawn point";
      used.insert(at);
    }
  });
  EXPECT_GT(used.size(), 3u) << "the point is drawn at random";
  EXPECT_EQ(bodies(), 1u);
}

TEST_F(GameManagerTest, SingleSpawnPointIsAlwaysUsed) {
  in([&] {
    GameManager& m = manager();
    // Needs at least three points. The reference is to the scene's transform, not to the list
    // entry, so it survives the list's replacement.
    engine::Transform& only = *m.SpawnPoints[2];
    m.SpawnPoints = {only};
    m.SpawnPlayer();
    EXPECT_TRUE(samePose(m.PlayerObject->transform(), only));
    for (int i = 0; i < 5; ++i) {
      // Changes position and rotation, so that the respawn has to restore both.
      m.PlayerObject->transform().setPositionAndRotation({3, 4, 5}, Quat::identity());
      m.RespawnPlayer();
      EXPECT_TRUE(samePose(m.PlayerObject->transform(), only));
    }
  });
}

TEST_F(GameManagerTest, WithoutSpawnPointsTheBodySpawnsAtTheManagersPose) {
  in([&] {
    GameManager& m = manager();
    m.SpawnPoints.clear();
    // Turned by 90 degrees, so a body left unrotated fails samePose: its dot is about 0.71.
    m.transform().setPositionAndRotation({1, 2, 3}, engine::fromEuler({0, 90, 0}));
    m.SpawnPlayer();
    ASSERT_TRUE(m.PlayerObject);
    EXPECT_TRUE(samePose(m.PlayerObject->transform(), m.transform()));
    m.PlayerObject->transform().setPosition({9, 9, 9});
    m.RespawnPlayer();
    EXPECT_TRUE(samePose(m.PlayerObject->transform(), m.transform()));
  });
}

TEST_F(GameManagerTest, ADestroyedSpawnPointReadsAsTheManagersPose) {
  in([&] {
    GameManager& m = manager();
    engine::GameObject& point = m.SpawnPoints[0]->gameObject();
    m.SpawnPoints = {point.transform()};
    client_->world.destroy(point);
  });
  // Lets the destruction take effect. The list was never cleared, so this is a different case from
  // having no points.
  frames(1);
  in([&] {
    GameManager& m = manager();
    m.SpawnPlayer();
    ASSERT_TRUE(m.PlayerObject);
    EXPECT_TRUE(samePose(m.PlayerObject->transform(), m.transform()));
  });
}

TEST_F(GameManagerTest, RespawnWithoutALivingBodyCreatesNoSecondOne) {
  in([&] {
    manager().SpawnPlayer();
    client_->world.destroy(*manager().PlayerObject);
  });
  frames(1);
  in([&] {
    GameManager& m = manager();
    EXPECT_FALSE(m.PlayerObject);
    // With no body this falls through to SpawnPlayer, which is stopped by the Spawned flag, not by
    // the missing body.
    m.RespawnPlayer();
    EXPECT_FALSE(m.PlayerObject) << "SpawnPlayer returns at once once spawned";
  });
  EXPECT_EQ(bodies(), 0u);
}

TEST_F(GameManagerTest, LeaveLeavesTheRoom) {
  in([&] { manager().Leave(); });
  EXPECT_TRUE(until([&] { return !client_->net.inRoom(); }));
  // Leaving ends the room only, not the connection to the server.
  EXPECT_TRUE(client_->net.isConnected());
}

TEST_F(GameManagerTest, SpawnOutsideARoomCreatesNothingAndDoesNotCrash) {
  in([&] { manager().Leave(); });
  // Leaving takes some frames; without the wait, the spawn could still happen inside the room.
  ASSERT_TRUE(until([&] { return !client_->net.inRoom(); }));
  in([&] {
    manager().SpawnPlayer();
    EXPECT_FALSE(manager().PlayerObject);
  });
}

}  // namespace
}  // namespace game::test

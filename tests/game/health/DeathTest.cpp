// Health, death and respawn across clients of the real server: the thresholds, the death as a
// ragdoll on every client (the killer's included), the late joiners while dead and after the
// revive, the respawn 10 s later with 2.5 s of protection, and the revive's clean-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "Health.h"
#include "engine/media/ui/Graphic.h"
#include "game/match/Gsw.h"
#include "game/rooms/ChatMaster.h"

namespace game::test {
namespace {

class DeathTest : public HealthTest {
 protected:
  static engine::Transform& head(NetworkPlayer& body) { return body.BodyRenderers.at(2)->transform(); }
  // Whether this copy shows the ragdoll: the limbs solid and let go, the root held.
  static bool ragdoll(NetworkPlayer& body) {
    if (body.MainCollider->enabled() || body.BodyAnimator->enabled() || !body.RootBody->isKinematic()) return false;
    for (auto& c : body.LimbColliders)
      if (c->isTrigger() || c->attachedRigidbody()->isKinematic()) return false;
    return true;
  }
  // Whether this copy shows the living body: the limbs held by the animation as hit zones.
  static bool alive(NetworkPlayer& body) {
    if (!body.MainCollider->enabled() || !body.BodyAnimator->enabled()) return false;
    for (auto& c : body.LimbColliders)
      if (!c->isTrigger() || !c->attachedRigidbody()->isKinematic()) return false;
    return true;
  }
  static int kickLines(Client& c) {
    return c.in([] {
      int n = 0;
      for (auto& line : ChatMaster::Instance()->lines())
        if (line && line->getComponentInChildren<engine::Text>(true)->text().find("kicked for cheating") !=
                        std::string::npos)
          ++n;
      return n;
    });
  }
};

TEST_F(DeathTest, HealthThresholds) {
  struct Case {
    float health;
    bool dies;
    bool kicked;
  } cases[] = {{0.1f, false, false}, {0.0999f, true, false}, {100, false, false}, {100.01f, false, true}};
  Client& viewer = addClient("Viewer");
  ASSERT_TRUE(enterRoom(viewer));
  std::vector<Client*> owners;
  for (const Case& c : cases) {
    owners.push_back(&addClient("Owner" + std::to_string(owners.size())));
    ASSERT_TRUE(enterRoom(*owners.back())) << c.health;
  }
  for (std::size_t i = 0; i < owners.size(); ++i)
    owners[i]->in([&] {
      NetworkPlayer& body = *NetworkPlayer::Local();
      body.Health = cases[i].health;
      // Checked again and again: a cheat is announced once a life.
      for (int k = 0; k < 3; ++k) body.CheckHealth();
    });
  ASSERT_TRUE(until([&] { return !inRoom(*owners[3]) && kickLines(viewer) >= 1; }));
  frames(30);
  for (std::size_t i = 0; i < owners.size(); ++i) {
    SCOPED_TRACE(cases[i].health);
    EXPECT_EQ(inRoom(*owners[i]), !cases[i].kicked);
    if (cases[i].kicked) continue;
    NetworkPlayer& body = *localBody(*owners[i]);
    EXPECT_EQ(body.IsDead(), cases[i].dies);
    EXPECT_EQ(body.HealthBar->maxValue(), 100);
    EXPECT_FLOAT_EQ(body.HealthBar->value(), cases[i].health) << "the bar shows the value it was given";
  }
  EXPECT_EQ(kickLines(viewer), 1);
}

TEST_F(DeathTest, DeathIsARagdollEverywhereAndTheBodyStandsAgainTenSecondsLater) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;  // the killer
  Client& carol = addClient("Carol");
  ASSERT_TRUE(enterRoom(carol));
  ASSERT_TRUE(until([&] { return bodyOf(carol, alice) && bodyOf(alice, carol); }));
  NetworkPlayer& own = *localBody(alice);
  std::vector<NetworkPlayer*> copies{&own, bodyOf(bob, alice), bodyOf(carol, alice)};
  frames(30);  // the bodies settle on the floor
  std::vector<float> standingHead;
  for (NetworkPlayer* p : copies) standingHead.push_back(head(*p).position().y);
  for (NetworkPlayer* p : copies) EXPECT_TRUE(alive(*p));

  hit(bob, alice, 1, 200);
  ASSERT_TRUE(until([&] { return own.IsDead(); }));
  const double died = timeOf(alice);
  const float barAtDeath = own.HealthBar->value();
  EXPECT_FALSE(own.Controller->enabled());
  EXPECT_TRUE(own.RootBody->isKinematic());
  EXPECT_EQ(own.ViewObject->transform().parent(), own.DeathViewParent.get());
  EXPECT_TRUE(own.DeathObject->activeSelf());
  EXPECT_EQ(own.runningRoutines("RespawnRoutine"), 1);

  // Every copy, the owner's and the killer's included, lets the limbs fall while the root stays.
  ASSERT_TRUE(until([&] { return std::all_of(copies.begin(), copies.end(), [](NetworkPlayer* p) { return ragdoll(*p); }); }));
  seconds(2);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(ragdoll(*copies[i]));
    EXPECT_LT(head(*copies[i]).position().y, standingHead[i] - 0.8f) << "the body folds to the ground";
    EXPECT_GT(head(*copies[i]).position().y, -0.1f) << "and lies on it";
  }

  // Hits on the dead body: no bar change, no second death, the respawn still 10 s after the
  // first.
  const float healthAtDeath = own.Health;
  hit(bob, alice, 0, 50);
  ASSERT_TRUE(until([&] { return own.Health < healthAtDeath - 40; }));
  EXPECT_EQ(own.HealthBar->value(), barAtDeath);
  EXPECT_EQ(own.runningRoutines("RespawnRoutine"), 1);

  // A player who comes while the body lies dead sees the ragdoll.
  Client& dave = addClient("Dave");
  ASSERT_TRUE(enterRoom(dave));
  ASSERT_TRUE(until([&] { return bodyOf(dave, alice) && ragdoll(*bodyOf(dave, alice)); }));
  const float daveStanding = head(*bodyOf(dave, alice)).position().y;
  seconds(1.5);
  EXPECT_LT(head(*bodyOf(dave, alice)).position().y, daveStanding - 0.5f);

  // Hit effects hang under the body on every copy; the marked ones go with the revive.
  copies.push_back(bodyOf(dave, alice));
  std::vector<std::pair<engine::Ref<engine::GameObject>, engine::Ref<engine::GameObject>>> effects;
  for (NetworkPlayer* p : copies) {
    Client* c = p == &own ? &alice : p == copies[1] ? &bob : p == copies[2] ? &carol : &dave;
    c->in([&] {
      engine::GameObject& marked = c->world.createObject("Blood", &head(*p));
      marked.addComponent<Gsw>();
      effects.emplace_back(marked, c->world.createObject("Impact", &head(*p)));
    });
  }

  // Ten seconds after the death the owner stands again, protected, at a spawn point.
  ASSERT_TRUE(until([&] { return !own.IsDead(); }));
  EXPECT_NEAR(timeOf(alice) - died, 10, 0.05);
  EXPECT_EQ(own.Health, 100);
  EXPECT_EQ(own.HealthBar->value(), 100);
  EXPECT_TRUE(own.IsSpawnProtected());
  EXPECT_TRUE(own.Controller->enabled());
  EXPECT_FALSE(own.RootBody->isKinematic());
  EXPECT_EQ(own.ViewObject->transform().parent(), &own.transform());
  EXPECT_EQ(own.ViewObject->transform().localRotation(), engine::Quat::identity());
  EXPECT_FALSE(own.DeathObject->activeSelf());
  const engine::Vec3 at = own.transform().position();
  const bool atSpawn = alice.in([&] {
    for (auto& point : GameManager::Instance()->SpawnPoints)
      if (engine::distance(point->position(), at) < 0.05f) return true;
    return false;
  });
  EXPECT_TRUE(atSpawn);

  // Every copy leaves the ragdoll when the revive comes back from the server, with its limbs
  // in the template's pose and their blood reset.
  ASSERT_TRUE(until([&] { return std::all_of(copies.begin(), copies.end(), [](NetworkPlayer* p) { return alive(*p); }); }));
  frames(30);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(i);
    NetworkPlayer& p = *copies[i];
    EXPECT_TRUE(alive(p));
    EXPECT_NEAR(head(p).localPosition().y, 1.65f, 1e-4f);
    EXPECT_EQ(p.RootBody->isKinematic(), &p != &own);
    for (std::size_t k = 0; k < p.BodyRenderers.size(); ++k) EXPECT_EQ(limbOf(p, k).DripInterval, 10);
    EXPECT_FALSE(effects[i].first) << "the marked effect is gone";
    EXPECT_TRUE(effects[i].second) << "the unmarked one stays";
  }
  EXPECT_LT(engine::distance(bodyOf(bob, alice)->transform().position(), at), 0.3f) << "the killer sees the body stand there";
  for (std::size_t k = 0; k < own.BodyRenderers.size(); ++k) EXPECT_EQ(limbOf(own, k).Blood, 20);

  // Protected for 2.5 s: a hit does nothing, a fall still hurts.
  hit(bob, alice, 1, 10);
  frames(20);
  EXPECT_EQ(own.Health, 100);
  alice.in([&] { own.Land(10); });
  EXPECT_FLOAT_EQ(own.Health, 80);
  ASSERT_TRUE(until([&] { return !own.IsSpawnProtected(); }));
  EXPECT_NEAR(timeOf(alice) - died, 12.5, 0.05);

  // One who comes after the revive sees the body alive: neither call is left in the buffer.
  Client& erin = addClient("Erin");
  ASSERT_TRUE(enterRoom(erin));
  ASSERT_TRUE(until([&] { return bodyOf(erin, alice) != nullptr; }));
  frames(30);
  EXPECT_TRUE(alive(*bodyOf(erin, alice)));
  EXPECT_TRUE(bodyOf(erin, alice)->RootBody->isKinematic());
}

// The hit reaction always plays on layer 2 with a weight of at least 0.1.
TEST_F(DeathTest, HitReactionUsesLayerTwo) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  NetworkPlayer& own = *localBody(*alice_);
  engine::Animator& arms = *own.Controller->ArmsAnimator;
  std::set<std::string> states;
  alice_->in([&] {
    for (int i = 0; i < 60; ++i) {
      own.PlayHitReaction();
      EXPECT_GE(arms.layerWeight(NetworkPlayer::kHitLayer), 0.1f);
      EXPECT_LE(arms.layerWeight(NetworkPlayer::kHitLayer), 1.0f);
      states.insert(arms.currentState(NetworkPlayer::kHitLayer));
    }
  });
  EXPECT_EQ(states, (std::set<std::string>{"Damage1", "Damage2", "Damage3"}));
}

}  // namespace
}  // namespace game::test

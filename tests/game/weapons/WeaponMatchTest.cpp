// Several players of one room of the real server: what the others learn of a player's weapons
// (the shot sound, the weapon model after a switch, the selected shot clip for a late joiner),
// and hits: the limb that a shot or a blow reaches is told through its own view, the shooter's
// points grow by the damage of its first ray, and a collider that has no view earns nothing.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/core/Methods.h"
#include "engine/physics/BoxCollider.h"
#include "game/match/Gsw.h"
#include "tests/game/weapons/Arsenal.h"

namespace game::test {
namespace {

using engine::Vec3;

// Stands where a limb's damage is received, and notes each hit.
class HitProbe : public engine::Component {
 public:
  std::vector<float> hits;
  void B(float damage) { hits.push_back(damage); }
  const engine::MethodTable* methods() const override {
    static const engine::MethodTable table = [] {
      engine::MethodTable t;
      t.add("B", &HitProbe::B, engine::kRemote);
      return t;
    }();
    return &table;
  }
};

class WeaponMatchTest : public ArsenalTest {
 protected:
  // Probes on the limbs and the model of `owner`'s body in every world, by object name.
  void probe(Client& owner) {
    for (auto& c : clients_) {
      NetworkPlayer* body = bodyOf(*c, owner);
      ASSERT_NE(body, nullptr);
      c->in([&] {
        engine::Transform& model = *body->transform().find("Model");
        model.gameObject().addComponent<HitProbe>();
        for (engine::Transform* child : model.children())
          if (child->gameObject().compareTag("DamageSystem")) child->gameObject().addComponent<HitProbe>();
      });
    }
  }
  std::vector<float> hitsOn(Client& viewer, Client& owner, const char* part) {
    NetworkPlayer* body = bodyOf(viewer, owner);
    engine::Transform* t = body ? body->transform().find(part) : nullptr;
    HitProbe* p = t ? t->gameObject().getComponent<HitProbe>() : nullptr;
    return p ? p->hits : std::vector<float>{};
  }
  int points(Client& c) {
    return c.in([] { return NetworkRoom::Instance() ? NetworkRoom::Instance()->MatchPoints : -1; });
  }
  // Moves `owner`'s body and waits until `viewer`'s copy stands there.
  void place(Client& owner, Vec3 at, Client& viewer) {
    NetworkPlayer& body = *localBody(owner);
    owner.in([&] {
      body.transform().setPosition(at);
      body.transform().setRotation(engine::Quat::identity());
      body.RootBody->setVelocity({});
    });
    ASSERT_TRUE(until([&] {
      NetworkPlayer* copy = bodyOf(viewer, owner);
      return copy && length(copy->transform().position() - localBody(owner)->transform().position()) < 0.01f;
    }));
  }
  Vec3 partOf(Client& viewer, Client& owner, const char* part) {
    return viewer.in([&] { return bodyOf(viewer, owner)->transform().find(part)->position(); });
  }
};

TEST_F(WeaponMatchTest, EveryClientHearsTheShotAndSeesTheWeaponModel) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  switchTo(alice, kSniper);
  ASSERT_TRUE(until([&] { return bodyOf(bob, alice)->weaponIndex() == 3; }));
  NetworkPlayer& aliceOnBob = *bodyOf(bob, alice);
  for (std::size_t i = 0; i < aliceOnBob.WeaponModels.size(); ++i)
    EXPECT_EQ(aliceOnBob.WeaponModels[i]->activeSelf(), i == 3) << i;

  standAndAim(alice, {5, 0.1f, 5}, {5, 40, 6});
  alice.audio->clear();
  bob.audio->clear();
  fireOnce(alice);
  const auto heard = [](Client& c) {
    for (const engine::AudioPlay& p : c.audio->log())
      if (p.clip == "Shot-Sniper") return true;
    return false;
  };
  ASSERT_TRUE(until([&] { return heard(bob); }));
  EXPECT_TRUE(heard(alice));
}

// Each switch to the knife buffers its shot-clip selection; the knife's disable takes it back, so
// a player who switches without end never fills its share of the room's cache, and a late joiner
// gets the selection of the weapon that is on.
TEST_F(WeaponMatchTest, SwitchingNeverFillsTheRoomsCache) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  for (int round = 0; round < 6; ++round) {
    alice.in([&] {
      for (int i = 0; i < 60; ++i) switcher(alice).SwitchWeapon(kKnife, true);
    });
    frames(2);
  }
  switchTo(alice, kPistol);
  frames(5);
  Client& carol = addClient("Carol");
  ASSERT_TRUE(enterRoom(carol));
  ASSERT_TRUE(until([&] { return bodyOf(carol, alice) != nullptr; }));
  frames(5);
  const std::string clip = carol.in([&] {
    auto* sound = bodyOf(carol, alice)->transform().find("Model/WeaponHold/GunSound")->gameObject().getComponent<SoundSync>();
    return sound->shotClip() ? sound->shotClip()->name() : std::string("none");
  });
  EXPECT_EQ(clip, "Shot-Pistol");
}

TEST_F(WeaponMatchTest, AShotReachesTheLimbItAimsAtAndEarnsItsDamage) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  ASSERT_NO_FATAL_FAILURE(place(bob, {8, 0.1f, 8}, alice));
  frames(3);
  ASSERT_NO_FATAL_FAILURE(probe(bob));
  switchTo(alice, kPistol);
  Gun& pistol = gun(alice, kPistol);
  steady(pistol);
  pistol.Damage = 7.9f;  // after the shadow test of this switch
  const int before = points(alice);

  struct Case {
    const char* part;
  };
  int shots = 0;
  for (Case c : {Case{"Model/Head"}, Case{"Model/Torso"}, Case{"Model/LeftLeg"}}) {
    SCOPED_TRACE(c.part);
    standAndAim(alice, {8, 0.1f, 3}, partOf(alice, bob, c.part));
    frames(40);
    standAndAim(alice, {8, 0.1f, 3}, partOf(alice, bob, c.part));
    fireOnce(alice);
    ++shots;
    ASSERT_TRUE(until([&] { return hitsOn(bob, bob, c.part).size() == 1 && hitsOn(alice, bob, c.part).size() == 1; }));
    EXPECT_EQ(hitsOn(bob, bob, c.part)[0], 7.9f);
    EXPECT_EQ(points(alice), before + 7 * shots) << "the damage truncated, for every first-ray hit";
  }
  frames(10);
  EXPECT_TRUE(hitsOn(bob, bob, "Model").empty()) << "no layer carries the second ray in the arena";

  // The second ray, given a mask, tells the limb's parent of five times the damage; it earns nothing.
  pistol.SecondRayMask = 1u << 0;
  standAndAim(alice, {8, 0.1f, 3}, partOf(alice, bob, "Model/Torso"));
  frames(40);
  standAndAim(alice, {8, 0.1f, 3}, partOf(alice, bob, "Model/Torso"));
  fireOnce(alice);
  ASSERT_TRUE(until([&] { return hitsOn(bob, bob, "Model").size() == 1; }));
  EXPECT_FLOAT_EQ(hitsOn(bob, bob, "Model")[0], 7.9f * 5);
  EXPECT_EQ(points(alice), before + 7 * (shots + 1));

  // The points saturate.
  alice.in([] { NetworkRoom::Instance()->MatchPoints = std::numeric_limits<int>::max() - 3; });
  pistol.SecondRayMask = 0;
  frames(40);
  standAndAim(alice, {8, 0.1f, 3}, partOf(alice, bob, "Model/Torso"));
  fireOnce(alice);
  ASSERT_TRUE(until([&] { return hitsOn(bob, bob, "Model/Torso").size() == 3; }));
  EXPECT_EQ(points(alice), std::numeric_limits<int>::max());
}

TEST_F(WeaponMatchTest, ADamageColliderWithoutAViewEarnsNothingAndTakesAFlatDecal) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  engine::GameObject* plate = alice.in([&] {
    engine::GameObject& o = alice.world.createObject("Plate");
    o.setTag("DamageSystem");
    o.transform().setPosition({8, 0.5f, -8});
    o.addComponent<engine::BoxCollider>().setSize({2, 0.2f, 2});
    return &o;
  });
  switchTo(alice, kPistol);
  Gun& pistol = gun(alice, kPistol);
  steady(pistol);
  const int before = points(alice);
  standAndAim(alice, {8, 0.1f, -9.5f}, {8, 0.6f, -8});
  frames(20);
  standAndAim(alice, {8, 0.1f, -9.5f}, {8, 0.6f, -8});
  fireOnce(alice);
  frames(3);
  EXPECT_EQ(points(alice), before);
  ASSERT_EQ(plate->transform().childCount(), 1) << "the decal";
  engine::Transform& decal = *plate->transform().child(0);
  const Vec3 facing = decal.forward();
  EXPECT_NEAR(facing.y, 1, 1e-4f) << "it faces along the surface normal, which is world up";
  EXPECT_TRUE(std::isfinite(decal.rotation().w));
  EXPECT_NE(decal.gameObject().getComponent<Gsw>(), nullptr);
}

TEST_F(WeaponMatchTest, TheKnifeStrikesABodyWithinItsReachAndNotBeyond) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  ASSERT_NO_FATAL_FAILURE(place(bob, {-8, 0.1f, -8}, alice));
  ASSERT_NO_FATAL_FAILURE(probe(bob));
  switchTo(alice, kKnife);
  struct Case {
    float gap;  // from the eye to the torso's centre, along the ground
    bool strikes;
  };
  std::size_t expected = 0;
  for (Case c : {Case{3.0f, false}, Case{1.7f, false}, Case{0.9f, true}}) {
    SCOPED_TRACE(c.gap);
    const Vec3 torso = partOf(alice, bob, "Model/Torso");
    standAndAim(alice, {torso.x, 0.1f, torso.z - c.gap}, torso);
    frames(40);
    standAndAim(alice, {torso.x, 0.1f, torso.z - c.gap}, torso);
    fireOnce(alice);
    frames(30);
    if (c.strikes) ++expected;
    ASSERT_TRUE(until([&] { return hitsOn(bob, bob, "Model/Torso").size() == expected; }));
    frames(10);
    EXPECT_EQ(hitsOn(bob, bob, "Model/Torso").size(), expected);
  }
  EXPECT_EQ(hitsOn(bob, bob, "Model/Torso").back(), gun(alice, kKnife).Damage);
}

}  // namespace
}  // namespace game::test

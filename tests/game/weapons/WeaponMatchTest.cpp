// Several players of one room of the real server: what the others learn of a player's weapons
// (the shot sound, the weapon model after a switch, the selected shot clip for a late joiner),
// and hits: the limb that a shot or a blow reaches is told through its own view, the shooter's
// points grow by the damage of its first ray, and a collider that has no view earns nothing.

#include <gtest/gtest.h>

#include <cmath>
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
  // The object of limb i of `owner`'s body in `viewer`'s world; kModel for the limbs' parent.
  static constexpr int kModel = -1;
  engine::GameObject* part(Client& viewer, Client& owner, int limb) {
    NetworkPlayer* body = bodyOf(viewer, owner);
    if (!body) return nullptr;
    if (limb == kModel) return &body->transform().find("Model")->gameObject();
    return &body->LimbColliders.at(static_cast<std::size_t>(limb))->gameObject();
  }
  std::vector<float> hitsOn(Client& viewer, Client& owner, int limb) {
    engine::GameObject* o = part(viewer, owner, limb);
    HitProbe* p = o ? o->getComponent<HitProbe>() : nullptr;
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
  // The centre of limb i's hit zone.
  Vec3 partOf(Client& viewer, Client& owner, int limb) {
    return viewer.in([&] {
      engine::Collider& zone = *bodyOf(viewer, owner)->LimbColliders.at(static_cast<std::size_t>(limb));
      return zone.transform().transformPoint(zone.center());
    });
  }
  // The limbs whose hit zones sit highest, nearest the chest and lowest: the head, the chest and
  // a foot.
  std::vector<int> headChestFoot(Client& viewer, Client& owner) {
    const std::size_t count = bodyOf(viewer, owner)->LimbColliders.size();
    const float chest = bodyOf(viewer, owner)->transform().position().y + 1.2f;
    int top = 0, middle = 0, bottom = 0;
    for (int i = 0; i < static_cast<int>(count); ++i) {
      const float y = partOf(viewer, owner, i).y;
      if (y > partOf(viewer, owner, top).y) top = i;
      if (y < partOf(viewer, owner, bottom).y) bottom = i;
      if (std::abs(y - chest) < std::abs(partOf(viewer, owner, middle).y - chest)) middle = i;
    }
    return {top, middle, bottom};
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

  const std::vector<int> limbs = headChestFoot(alice, bob);
  const int chest = limbs[1];
  int shots = 0;
  for (int limb : limbs) {
    SCOPED_TRACE(limb);
    standAndAim(alice, {8, 0.1f, 3}, partOf(alice, bob, limb));
    frames(40);
    standAndAim(alice, {8, 0.1f, 3}, partOf(alice, bob, limb));
    fireOnce(alice);
    ++shots;
    ASSERT_TRUE(until([&] { return hitsOn(bob, bob, limb).size() == 1 && hitsOn(alice, bob, limb).size() == 1; }));
    EXPECT_EQ(hitsOn(bob, bob, limb)[0], 7.9f);
    EXPECT_EQ(points(alice), before + 7 * shots) << "the damage truncated, for every first-ray hit";
  }
  frames(10);
  EXPECT_TRUE(hitsOn(bob, bob, kModel).empty()) << "no layer carries the second ray in the arena";

  // The second ray, given a mask, tells the limb's parent of five times the damage; it earns nothing.
  pistol.SecondRayMask = 1u << part(alice, bob, chest)->layer();
  standAndAim(alice, {8, 0.1f, 3}, partOf(alice, bob, chest));
  frames(40);
  standAndAim(alice, {8, 0.1f, 3}, partOf(alice, bob, chest));
  fireOnce(alice);
  ASSERT_TRUE(until([&] { return hitsOn(bob, bob, kModel).size() == 1; }));
  EXPECT_FLOAT_EQ(hitsOn(bob, bob, kModel)[0], 7.9f * 5);
  EXPECT_EQ(points(alice), before + 7 * (shots + 1));

  // The points saturate.
  alice.in([] { NetworkRoom::Instance()->MatchPoints = std::numeric_limits<int>::max() - 3; });
  pistol.SecondRayMask = 0;
  frames(40);
  standAndAim(alice, {8, 0.1f, 3}, partOf(alice, bob, chest));
  fireOnce(alice);
  ASSERT_TRUE(until([&] { return hitsOn(bob, bob, chest).size() == 3; }));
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
  const int chest = headChestFoot(alice, bob)[1];
  std::size_t expected = 0;
  for (Case c : {Case{3.0f, false}, Case{1.7f, false}, Case{0.9f, true}}) {
    SCOPED_TRACE(c.gap);
    const Vec3 torso = partOf(alice, bob, chest);
    standAndAim(alice, {torso.x, 0.1f, torso.z - c.gap}, torso);
    frames(40);
    standAndAim(alice, {torso.x, 0.1f, torso.z - c.gap}, torso);
    fireOnce(alice);
    frames(30);
    if (c.strikes) ++expected;
    ASSERT_TRUE(until([&] { return hitsOn(bob, bob, chest).size() == expected; }));
    frames(10);
    EXPECT_EQ(hitsOn(bob, bob, chest).size(), expected);
  }
  EXPECT_EQ(hitsOn(bob, bob, chest).back(), gun(alice, kKnife).Damage);
}

}  // namespace
}  // namespace game::test

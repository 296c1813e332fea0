// The player body across clients of the real server: the owner's and the others' set-up, the
// skin, the weapon model, the melee trigger, the owner-only calls, and the synced pose and
// animation.

#include <gtest/gtest.h>

#include <limits>

#include "engine/physics/Collider.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {
namespace {

// Falls back to "none" when the reference is empty or the renderer has no shared material, so
// callers can compare names without a null check. "none" doesn't start with "Skin", so the tests
// that look for the absence of that prefix also pass on a renderer without a material.
std::string materialOf(const engine::Ref<engine::Renderer>& r) {
  return r && r->sharedMaterial() ? r->sharedMaterial()->name() : std::string("none");
}

// Reads each model's own switch, not its parents', so a model under a hidden parent still counts
// as shown. An empty slot counts as hidden and keeps its place, so positions match the weapon
// indices.
std::vector<bool> shownModels(const NetworkPlayer& p) {
  std::vector<bool> out;
  for (auto& m : p.WeaponModels) out.push_back(m && m->activeSelf());
  return out;
}

// The pattern to compare with shownModels: onlyModel(5, 3) is {false, false, false, true, false}.
// The write is unchecked, so `shown` must be below `count`.
std::vector<bool> onlyModel(std::size_t count, std::size_t shown) {
  std::vector<bool> out(count, false);
  out[shown] = true;
  return out;
}

// Tests that start with twoInARoom read alice_ and bob_ only after it has returned. The others add
// their own clients and hold the references themselves.
class NetworkPlayerTest : public GameTest {};

TEST_F(NetworkPlayerTest, OwnersCopyAndOthersCopyAreSetUpApart) {
  // A fatal assertion inside a helper only returns from that helper. The wrapper ends the test as
  // well, before the client pointers below are dereferenced.
  ASSERT_NO_FATAL_FAILURE(twoInARoom(3));
  Client& alice = *alice_;
  Client& bob = *bob_;

  NetworkPlayer& own = *localBody(alice);
  // bodyOf takes the client whose world is searched first and the player whose body is wanted
  // second. Asking Alice's world for Alice must therefore give the same object as localBody.
  EXPECT_EQ(&own, bodyOf(alice, alice));
  EXPECT_TRUE(own.OwnerOnlyObject->activeSelf());
  EXPECT_TRUE(own.ViewObject->activeSelf());
  for (auto& r : own.BodyRenderers) EXPECT_FALSE(r->enabled());
  EXPECT_FALSE(own.NameTag->gameObject().activeSelf());
  for (auto& c : own.LimbColliders) {
    EXPECT_TRUE(c->isTrigger());
    EXPECT_EQ(c->gameObject().layer(), NetworkPlayer::kOwnLimbLayer);
  }
  for (auto& r : own.OwnSkinRenderers) EXPECT_EQ(materialOf(r), "Skin3");
  ASSERT_NE(own.protectionMarker(), nullptr);
  // The marker is found by its child index, so reordering the children of the body's template
  // would make this point at another object.
  EXPECT_EQ(own.protectionMarker(), &own.transform().child(NetworkPlayer::kProtectionMarkerChild)->gameObject());
  EXPECT_FALSE(own.IsSpawnProtected());
  EXPECT_FALSE(own.IsDead());
  ASSERT_TRUE(own.Controller);
  EXPECT_TRUE(own.Controller->enabled());
  EXPECT_TRUE(own.Controller->ViewCamera) << "the body reaches its movement controller's own fields";

  NetworkPlayer& copy = *bodyOf(bob, alice);
  EXPECT_NE(&copy, localBody(bob));
  EXPECT_FALSE(copy.ViewObject->activeSelf());
  EXPECT_FALSE(copy.OwnerOnlyObject->activeSelf());
  // Forces and gravity don't move a kinematic body, so physics on Bob's side doesn't compete with
  // the pose that comes from Alice.
  EXPECT_TRUE(copy.RootBody->isKinematic());
  ASSERT_TRUE(copy.Controller);
  EXPECT_FALSE(copy.Controller->enabled());
  for (auto& c : copy.LimbColliders) {
    EXPECT_TRUE(c->isTrigger());
    EXPECT_EQ(c->gameObject().layer(), NetworkPlayer::kLimbLayer) << "the template's layer stays";
  }
  // To be seen, the tag needs its parents active too, hence the hierarchy check here. For the
  // owner's hidden tag its own switch being off is enough.
  EXPECT_TRUE(copy.NameTag->gameObject().activeInHierarchy());
  EXPECT_EQ(copy.NameTag->Label->text(), "[3] Alice");
  EXPECT_EQ(bodyOf(alice, bob)->NameTag->Label->text(), "[3] Bob");
  EXPECT_EQ(copy.protectionMarker(), nullptr) << "the flag is the owner's to keep";

  // Alice's skin reaches Bob's copy of her; Bob wears none, so Alice's copy of him keeps the
  // template's materials.
  EXPECT_TRUE(until([&] { return materialOf(copy.BodyRenderers[0]) == "Skin3"; }));
  // The wait above watches the first renderer alone. The rest are checked with no further frames,
  // so a skin has to reach the whole list in one go.
  for (auto& r : copy.BodyRenderers) EXPECT_EQ(materialOf(r), "Skin3");
  // rfind with position 0 can match only at the start of the name: it gives 0 for "Skin3" and npos
  // for a name without that prefix.
  for (auto& r : bodyOf(alice, bob)->BodyRenderers) EXPECT_NE(materialOf(r).rfind("Skin", 0), 0u) << materialOf(r);
}

TEST_F(NetworkPlayerTest, StoredSkinChoosesTheMaterialAndOutOfRangeReadsAsNone) {
  struct Case {
    int sk;
    const char* shown;  // on the others' copies; empty: the template's own
  };
  // Stored skins count from 1, so 1 and 15 are the two ends of the table, while 0 and 16 lie just
  // outside it.
  const Case cases[] = {{0, ""}, {1, "Skin1"}, {3, "Skin3"}, {15, "Skin15"}, {16, ""}, {-1, ""}, {1000, ""}};
  Client& viewer = addClient("Viewer");
  ASSERT_TRUE(enterRoom(viewer));
  std::vector<Client*> owners;
  for (const Case& c : cases) {
    owners.push_back(&addClient("Owner" + std::to_string(c.sk), c.sk));
    ASSERT_TRUE(enterRoom(*owners.back())) << c.sk;
  }
  // Bodies appear some frames after their owners enter. Waiting for the full set here lets the
  // loop below dereference bodyOf without a null check.
  ASSERT_TRUE(until([&] {
    for (Client* o : owners)
      if (!bodyOf(viewer, *o)) return false;
    return true;
  }));
  frames(10);  // any "m" has arrived by now
  // owners was filled in the order of cases, so one index serves both.
  for (std::size_t i = 0; i < owners.size(); ++i) {
    const Case& c = cases[i];
    NetworkPlayer& copy = *bodyOf(viewer, *owners[i]);
    NetworkPlayer& own = *localBody(*owners[i]);
    for (auto& r : copy.BodyRenderers) {
      // Tests the first character of the name, which is the terminator when no skin is expected.
      if (*c.shown)
        EXPECT_EQ(materialOf(r), c.shown) << "sk " << c.sk;
      else
        EXPECT_NE(materialOf(r).rfind("Skin", 0), 0u) << "sk " << c.sk << " shows " << materialOf(r);
    }
    // On the owner's side the unskinned material is known by name, so this check is exact, while
    // the one for the copies only rules out a skin.
    for (auto& r : own.OwnSkinRenderers) {
      if (*c.shown)
        EXPECT_EQ(materialOf(r), c.shown) << "sk " << c.sk;
      else
        EXPECT_EQ(materialOf(r), "Arms-Body") << "sk " << c.sk;
    }
  }
}

// The lowest integer has no predecessor: a profile holding it reads as no skin, like any other
// value outside the table.
TEST_F(NetworkPlayerTest, LowestStoredSkinReadsAsNone) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom(std::numeric_limits<int>::min()));
  frames(10);  // any "m" has arrived by now
  for (auto& r : localBody(*alice_)->OwnSkinRenderers) EXPECT_EQ(materialOf(r), "Arms-Body");
  for (auto& r : bodyOf(*bob_, *alice_)->BodyRenderers) EXPECT_NE(materialOf(r).rfind("Skin", 0), 0u) << materialOf(r);
}

TEST_F(NetworkPlayerTest, WeaponModelShowsOnTheOthersOnly) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  NetworkPlayer& own = *localBody(alice);
  NetworkPlayer& copy = *bodyOf(bob, alice);
  const std::size_t n = own.WeaponModels.size();
  ASSERT_EQ(n, 5u);

  alice.in([&] { own.SendWeaponIndex(4); });
  EXPECT_EQ(own.weaponIndex(), 4);
  EXPECT_EQ(shownModels(own), onlyModel(n, 0)) << "the sender's own models stay";
  // The wait is on the index and the models are compared straight afterwards, so the copy must
  // switch both in the same step.
  EXPECT_TRUE(until([&] { return copy.weaponIndex() == 4; }));
  EXPECT_EQ(shownModels(copy), onlyModel(n, 4));

  // Going back to 0 shows that zero is an ordinary index on the copy: model 4 has to be hidden
  // again and model 0 shown.
  alice.in([&] { own.SendWeaponIndex(0); });
  EXPECT_TRUE(until([&] { return copy.weaponIndex() == 0; }));
  EXPECT_EQ(shownModels(copy), onlyModel(n, 0));
}

TEST_F(NetworkPlayerTest, FirstWeaponModelCallOnAFreshCopyShowsModelZero) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  NetworkPlayer& copy = *bodyOf(bob, alice);
  frames(5);
  ASSERT_EQ(copy.weaponIndex(), 0);
  alice.in([&] { localBody(alice)->View->rpc("a", engine::net::CallTarget::Others, 0); });
  // The index is 0 both before and after the call, so there is no change to wait for and a fixed
  // number of frames has to do.
  frames(10);
  EXPECT_EQ(shownModels(copy), onlyModel(copy.WeaponModels.size(), 0));
}

TEST_F(NetworkPlayerTest, OutOfRangeSkinAndModelFromTheOwnerChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom(2));
  Client& alice = *alice_;
  Client& bob = *bob_;
  // Starting from Skin2 makes the later change to Skin1 visible as a signal.
  ASSERT_TRUE(until([&] { return materialOf(bodyOf(bob, alice)->BodyRenderers[0]) == "Skin2"; }));
  NetworkPlayer& copy = *bodyOf(bob, alice);
  alice.in([&] { localBody(alice)->SendWeaponIndex(3); });
  ASSERT_TRUE(until([&] { return copy.weaponIndex() == 3; }));

  alice.in([&] {
    auto& view = *localBody(alice)->View;
    using engine::net::CallTarget;
    // The sender owns the body, so the range is the only ground for refusing these values. Numbers
    // on the wire count from 0: sending 0 brings Skin1, so 15 is the first value past the skins,
    // as 5 is past the five models.
    for (int bad : {-1, 15, 99}) view.rpc("m", CallTarget::Others, bad);
    for (int bad : {-1, 5, 1 << 30}) view.rpc("a", CallTarget::Others, bad);
    view.rpc("m", CallTarget::Others, 0);  // a marker that everything before it has arrived
  });
  ASSERT_TRUE(until([&] { return materialOf(copy.BodyRenderers[0]) == "Skin1"; }));
  EXPECT_EQ(copy.weaponIndex(), 3);
  EXPECT_EQ(shownModels(copy), onlyModel(copy.WeaponModels.size(), 3));
}

TEST_F(NetworkPlayerTest, SkinModelAndSwingCallsCountOnlyFromTheBodysOwner) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  NetworkPlayer& own = *localBody(alice);
  NetworkPlayer& bobsCopy = *bodyOf(bob, alice);
  const std::string before = materialOf(bobsCopy.BodyRenderers[0]);

  // Bob forges calls through his copy of Alice's view, to everyone including himself.
  bob.in([&] {
    using engine::net::CallTarget;
    // These values differ from what the copy shows now, so accepting either one would change the
    // material or the model compared below.
    bobsCopy.View->rpc("m", CallTarget::All, 4);
    bobsCopy.View->rpc("a", CallTarget::All, 2);
    bobsCopy.View->rpc("x", CallTarget::All, std::string("Swing"));
  });
  // Then Alice's own swing, which Bob's copy must show.
  alice.in([&] { own.View->rpc("x", engine::net::CallTarget::Others, std::string("Stab")); });
  ASSERT_TRUE(until([&] { return bobsCopy.BodyAnimator->isInState(1, "Stab"); }));
  EXPECT_EQ(materialOf(bobsCopy.BodyRenderers[0]), before);
  EXPECT_EQ(bobsCopy.weaponIndex(), 0);
  EXPECT_EQ(shownModels(bobsCopy), onlyModel(bobsCopy.WeaponModels.size(), 0));
  EXPECT_EQ(own.weaponIndex(), 0);
  EXPECT_EQ(shownModels(own), onlyModel(own.WeaponModels.size(), 0));
  EXPECT_EQ(materialOf(own.BodyRenderers[0]), before);
}

TEST_F(NetworkPlayerTest, LateJoinerSeesSkinAndAfterTheResendTheWeaponModel) {
  Client& alice = addClient("Alice", 5);
  ASSERT_TRUE(enterRoom(alice));
  // Nobody else is in the room yet, so Bob can learn about model 2 only from something sent after
  // he joins.
  alice.in([&] { localBody(alice)->SendWeaponIndex(2); });
  frames(5);

  Client& bob = addClient("Bob");
  ASSERT_TRUE(enterRoom(bob));
  ASSERT_TRUE(until([&] {
    NetworkPlayer* copy = bodyOf(bob, alice);
    // The null check comes first because the wait starts before Alice's body exists in Bob's
    // world.
    return copy && materialOf(copy->BodyRenderers[0]) == "Skin5" && copy->weaponIndex() == 2;
  }));
  NetworkPlayer& copy = *bodyOf(bob, alice);
  EXPECT_EQ(shownModels(copy), onlyModel(copy.WeaponModels.size(), 2));
}

TEST_F(NetworkPlayerTest, EachPlayerPresentResendsItsModelToANewcomer) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  alice.in([&] { localBody(alice)->SendWeaponIndex(1); });
  bob.in([&] { localBody(bob)->SendWeaponIndex(3); });
  ASSERT_TRUE(until([&] { return bodyOf(alice, bob)->weaponIndex() == 3 && bodyOf(bob, alice)->weaponIndex() == 1; }));
  // Alice's copy of Bob shows model 0 again by hand: only Bob's re-send can put 3 back.
  alice.in([&] { bodyOf(alice, bob)->a(0); });

  Client& carol = addClient("Carol");
  ASSERT_TRUE(enterRoom(carol));
  EXPECT_TRUE(until([&] {
    NetworkPlayer* a = bodyOf(carol, alice);
    NetworkPlayer* b = bodyOf(carol, bob);
    // The last condition looks at Alice's world, not Carol's: Bob's re-send has to reach the
    // players already present as well as the newcomer.
    return a && b && a->weaponIndex() == 1 && b->weaponIndex() == 3 && bodyOf(alice, bob)->weaponIndex() == 3;
  }));
  EXPECT_EQ(shownModels(*bodyOf(carol, alice)), onlyModel(5, 1));
  EXPECT_EQ(shownModels(*bodyOf(carol, bob)), onlyModel(5, 3));
}

TEST_F(NetworkPlayerTest, ShowOnlyLeavesExactlyOneControlSet) {
  Client& alice = addClient("Alice");
  ASSERT_TRUE(enterRoom(alice));
  NetworkPlayer& p = *localBody(alice);
  const std::size_t n = p.ControlSets.size();
  ASSERT_EQ(n, 3u);
  auto active = [&] {
    std::vector<bool> out;
    for (auto& s : p.ControlSets) out.push_back(s->activeSelf());
    return out;
  };
  struct Case {
    std::vector<bool> before;
    int n;
    std::vector<bool> after;
  };
  // The starting sets include none, several and the wanted one already active, so ShowOnly can't
  // rely on exactly one being on beforehand. An index outside the list must leave even a set with
  // two active as it is, not hide everything.
  const Case cases[] = {
      {{true, false, false}, 2, {false, false, true}},
      {{true, true, true}, 1, {false, true, false}},
      {{false, false, false}, 0, {true, false, false}},
      {{false, true, false}, 1, {false, true, false}},
      {{true, true, false}, -1, {true, true, false}},  // outside the list: nothing changes
      {{false, true, true}, 3, {false, true, true}},
  };
  alice.in([&] {
    for (const Case& c : cases) {
      for (std::size_t i = 0; i < n; ++i) p.ControlSets[i]->setActive(c.before[i]);
      p.ShowOnly(c.n);
      EXPECT_EQ(active(), c.after) << "ShowOnly(" << c.n << ")";
    }
  });
}

TEST_F(NetworkPlayerTest, SpawnProtectionIsTheMarkersFirstLetter) {
  Client& alice = addClient("Alice");
  ASSERT_TRUE(enterRoom(alice));
  NetworkPlayer& p = *localBody(alice);
  const struct {
    const char* name;
    bool protectedBody;
  } cases[] = {{"sniperEvents", true}, {"SniperEvents", false}, {"S", false},  {"Shield", false},
               {"s", true},            {"xSniper", true},       {"", true},    {" SniperEvents", true}};
  for (const auto& c : cases) {
    // The answer is read right after the rename with no frame in between, so it has to come from
    // the marker's current name, not from a stored flag. The comparison is case-sensitive:
    // "Shield" ends protection, "sniperEvents" keeps it.
    p.protectionMarker()->setName(c.name);
    EXPECT_EQ(p.IsSpawnProtected(), c.protectedBody) << '"' << c.name << '"';
  }
}

TEST_F(NetworkPlayerTest, DeadWhileTheMainColliderIsOff) {
  Client& alice = addClient("Alice");
  ASSERT_TRUE(enterRoom(alice));
  NetworkPlayer& p = *localBody(alice);
  alice.in([&] {
    EXPECT_FALSE(p.IsDead());
    // No frame passes between the switch and the check: death is read from the collider itself, so
    // whatever turns this collider off also makes the body count as dead.
    p.MainCollider->setEnabled(false);
    EXPECT_TRUE(p.IsDead());
  });
}

TEST_F(NetworkPlayerTest, OthersSeeTheBodyMoveAndAnimateAsItsOwnerDoes) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  NetworkPlayer& own = *localBody(alice);
  NetworkPlayer& copy = *bodyOf(bob, alice);

  alice.in([&] {
    own.RootBody->setKinematic(true);  // held where the test puts it
    own.transform().setPosition({5, 2, -3});
    own.BodyAnimator->setFloat("Speed", 4.5f);
    own.BodyAnimator->setBool("Crouch", true);
    own.BodyAnimator->setInteger("Weapon", 3);
  });
  // The position has a tolerance of 0.01, but the parameters must match exactly, which works for
  // the float because 4.5 has an exact binary form. The state is checked too, since the copy's
  // animator must act on the values it receives.
  EXPECT_TRUE(until([&] {
    return length(copy.transform().position() - own.transform().position()) < 0.01f &&
           copy.BodyAnimator->getFloat("Speed") == 4.5f && copy.BodyAnimator->getBool("Crouch") &&
           copy.BodyAnimator->getInteger("Weapon") == 3 && copy.BodyAnimator->isInState(0, "Crouch");
  })) << copy.transform().position().x << " " << copy.BodyAnimator->currentState(0);

  // Speed is still 4.5 from the step above, so leaving the crouch leads to Run.
  alice.in([&] { own.BodyAnimator->setBool("Crouch", false); });
  EXPECT_TRUE(until([&] { return copy.BodyAnimator->isInState(0, "Run"); })) << copy.BodyAnimator->currentState(0);
}

}  // namespace
}  // namespace game::test

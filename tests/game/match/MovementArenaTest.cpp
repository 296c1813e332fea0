// The movement of the player template in the arena, across clients of the real server: a body
// that walks and jumps on its owner's client is seen moving on the others, and its steps sound
// on both with the clip set of the ground under it.

#include <gtest/gtest.h>

#include <string>

#include "engine/media/input/Input.h"
#include "game/match/Footstep.h"
#include "game/match/PlayerMovementController.h"
#include "game/match/SoundSync.h"
#include "game/match/StepSounds.h"
#include "game/scenes/ArenaScene.h"
#include "game/scenes/MenuScene.h"
#include "game/scenes/PlayerTemplate.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {
namespace {

using namespace engine;

// How many plays of the log came from an object and a clip set ("Step1" for "Step1-0" ...).
int plays(const HeadlessAudioBackend& audio, const std::string& object, const std::string& set) {
  int n = 0;
  for (const AudioPlay& p : audio.log()) n += p.object == object && p.clip.rfind(set + "-", 0) == 0;
  return n;
}

// The game's scenes, with a body whose model carries a weapon's shot sound from its creation,
// as the weapons will bring it, so that a client joining later has it when the buffered calls
// arrive.
const Catalog& armedCatalog() {
  static const Catalog catalog = [] {
    Catalog c;
    c.addScene(kMenuScene, "Menu", &buildMenuScene);
    c.addScene(kArenaScene, "Arena", &buildArenaScene);
    c.addTemplate(kPlayerTemplateName, [](World& w) -> GameObject& {
      GameObject& root = buildPlayerTemplate(w);
      GameObject& model = root.transform().find("Model")->gameObject();
      auto& sync = model.addComponent<SoundSync>();
      sync.View = model.getComponent<net::NetworkView>();
      sync.Source = model.getComponent<AudioSource>();
      sync.ShotClips = {AudioClip::tone("Shot0", 400, 0.1f), AudioClip::tone("Shot1", 300, 0.1f)};
      return root;
    });
    return c;
  }();
  return catalog;
}

class MovementArenaTest : public GameTest {
 protected:
  static PlayerMovementController* controllerOf(NetworkPlayer& p) {
    return dynamic_cast<PlayerMovementController*>(p.Controller.get());
  }
  // Puts the owner's body on the lawn (ground type 1), facing the concrete (type 0) along +X.
  void placeOnLawn(Client& c, PlayerMovementController& m) {
    c.in([&] {
      const Quat east = angleAxis(90, Vec3::up());
      m.transform().setPositionAndRotation({-12, 0.05f, 12}, east);
      m.Look.BodyTargetRotation = east;
      m.Body->wakeUp();
    });
    ASSERT_TRUE(until([&] { return m.IsGrounded; }));
  }
  void press(Client& c, KeyCode key) {
    c.in([&] { Input::current().script().press(key, c.world.time().unscaledTime); });
  }
  void axis(Client& c, const char* name, float value) {
    c.in([&] { Input::current().script().setAxis(name, value, c.world.time().unscaledTime); });
  }
};

TEST_F(MovementArenaTest, AWalkAndAJumpAreSeenAndHeardOnTheOtherClient) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  NetworkPlayer& own = *localBody(alice);
  NetworkPlayer& copy = *bodyOf(bob, alice);
  PlayerMovementController* mover = controllerOf(own);
  ASSERT_NE(mover, nullptr);
  // Only the owner's copy moves itself.
  EXPECT_TRUE(mover->enabled());
  EXPECT_FALSE(controllerOf(copy)->enabled());
  ASSERT_NO_FATAL_FAILURE(placeOnLawn(alice, *mover));
  alice.audio->clear();
  bob.audio->clear();

  // Walk across the lawn onto the concrete.
  axis(alice, "Vertical", 1);
  ASSERT_TRUE(until([&] { return own.transform().position().x > -4.5f; })) << own.transform().position().x;
  EXPECT_TRUE(mover->IsWalking);
  EXPECT_TRUE(until([&] { return plays(*bob.audio, "Model", "Step1") > 0; }));
  ASSERT_TRUE(until([&] { return own.transform().position().x > 0; }));
  EXPECT_TRUE(until([&] { return plays(*bob.audio, "Model", "Step0") > 0; }));
  // The owner heard its own steps from the arms' walk, with the same ground's clips.
  EXPECT_GT(plays(*alice.audio, "Camera", "Step1"), 0);
  EXPECT_GT(plays(*alice.audio, "Camera", "Step0"), 0);
  // Bob's copy of the body went with it.
  EXPECT_TRUE(until([&] { return distance(copy.transform().position(), own.transform().position()) < 0.3f; }));
  EXPECT_GT(copy.transform().position().x, -1);
  // No step on Bob came from Bob's own body, which stood still.
  for (const AudioPlay& p : bob.audio->log()) EXPECT_EQ(p.object, "Model");

  // A jump: the copy rises on Bob's client too.
  axis(alice, "Vertical", 0);
  const float ground = own.transform().position().y;
  press(alice, KeyCode::Space);
  EXPECT_TRUE(until([&] { return mover->IsJumping; }));
  EXPECT_TRUE(until([&] { return copy.transform().position().y > ground + 0.3f; })) << copy.transform().position().y;
  EXPECT_TRUE(until([&] { return mover->IsGrounded && !mover->IsJumping; }));
}

TEST_F(MovementArenaTest, AClientJoiningLaterLearnsTheGroundOnlyWhenItChanges) {
  alice_ = &addClient("Alice");
  ASSERT_TRUE(enterRoom(*alice_));
  Client& alice = *alice_;
  NetworkPlayer& own = *localBody(alice);
  PlayerMovementController* mover = controllerOf(own);
  ASSERT_NE(mover, nullptr);
  ASSERT_NO_FATAL_FAILURE(placeOnLawn(alice, *mover));
  // A step on the lawn announces ground type 1 while nobody else is there.
  alice.in([&] { mover->Steps->a(); });
  ASSERT_EQ(mover->Steps->surface(), 1);

  bob_ = &addClient("Bob");
  Client& bob = *bob_;
  ASSERT_TRUE(enterRoom(bob));
  ASSERT_TRUE(until([&] { return bodyOf(bob, alice) != nullptr; }));
  NetworkPlayer& copy = *bodyOf(bob, alice);
  Footstep* heard = copy.BodyAnimator->gameObject().getComponent<Footstep>();
  ASSERT_NE(heard, nullptr);
  EXPECT_TRUE(heard->enabled());
  alice.in([&] { mover->Steps->a(); });  // the same ground: nothing is sent
  frames(30);
  EXPECT_TRUE(heard->stepClips().empty());

  // Ground types outside the table from the owner, and any ground type forged by another player
  // (also one that runs at once on the forger's own client), change nothing.
  net::NetworkView* ownView = mover->Steps->View.get();
  net::NetworkView* copyView = heard->getComponent<net::NetworkView>();
  alice.in([&] {
    for (int n : {-1, 5, 99, 2147483647}) ownView->rpc("a", net::CallTarget::Others, n);
  });
  bob.in([&] {
    copyView->rpc("a", net::CallTarget::All, 2);
    copyView->rpc("a", net::CallTarget::Others, 3);
  });
  frames(30);
  EXPECT_TRUE(heard->stepClips().empty());
  alice.in([&] { EXPECT_TRUE(mover->Steps->OwnFootstep->stepClips().empty()); });

  // Walking onto the concrete announces ground type 0.
  axis(alice, "Vertical", 1);
  ASSERT_TRUE(until([&] { return own.transform().position().x > 0; }));
  EXPECT_TRUE(until([&] { return !heard->stepClips().empty(); }));
  EXPECT_EQ(heard->stepClips()[0]->name().rfind("Step0-", 0), 0u);
}

TEST_F(MovementArenaTest, ShotSoundsAreSelectedAndPlayedOnEveryClient) {
  ASSERT_NO_FATAL_FAILURE(twoInARoom());
  Client& alice = *alice_;
  Client& bob = *bob_;
  // A weapon's sound on the body's model, on both copies (the weapons bring their own).
  auto equip = [](Client& c, NetworkPlayer& p) {
    return c.in([&] {
      GameObject& model = p.BodyAnimator->gameObject();
      auto& sync = model.addComponent<SoundSync>();
      sync.View = model.getComponent<net::NetworkView>();
      sync.Source = model.getComponent<AudioSource>();
      sync.ShotClips = {AudioClip::tone("Shot0", 400, 0.1f), AudioClip::tone("Shot1", 300, 0.1f)};
      return &sync;
    });
  };
  SoundSync* own = equip(alice, *localBody(alice));
  SoundSync* copy = equip(bob, *bodyOf(bob, alice));
  alice.audio->clear();
  bob.audio->clear();
  // Enabled twice in a row: the second selection wins everywhere; the shot plays on both, the
  // shooter included, with a pitch from 0.9 to 1.1.
  alice.in([&] {
    own->View->rpc("b", net::CallTarget::AllBuffered, 0);
    own->View->rpc("b", net::CallTarget::AllBuffered, 1);
    own->View->rpc("b", net::CallTarget::AllBuffered, 7);  // outside the clips: nothing changes
    own->View->rpc("a", net::CallTarget::All);
  });
  ASSERT_TRUE(until([&] { return !bob.audio->log().empty(); }));
  for (Client* c : {&alice, &bob}) {
    ASSERT_EQ(c->audio->log().size(), 1u);
    const AudioPlay& p = c->audio->log()[0];
    EXPECT_EQ(p.clip, "Shot1");
    EXPECT_GE(p.pitch, 0.9f);
    EXPECT_LE(p.pitch, 1.1f);
  }
  EXPECT_EQ(copy->shotClip()->name(), "Shot1");
  // Another player cannot fire or switch the owner's shots.
  bob.in([&] {
    copy->View->rpc("b", net::CallTarget::All, 0);
    copy->View->rpc("a", net::CallTarget::All);
  });
  frames(20);
  EXPECT_EQ(copy->shotClip()->name(), "Shot1");
  EXPECT_EQ(own->shotClip()->name(), "Shot1");
  EXPECT_EQ(alice.audio->log().size(), 1u);
  EXPECT_EQ(bob.audio->log().size(), 1u);
}

// The last selection buffered before a client joins is the one it ends with: a melee weapon's
// older "b" still buffered ahead of the gun's does not win; once the buffered calls are removed
// (a gun switched off), only the next weapon's "b" reaches later clients.
TEST_F(MovementArenaTest, ALateJoinerEndsWithTheShotClipSelectedLast) {
  Client& alice = addClient("Alice", 0, 3, &armedCatalog());
  ASSERT_TRUE(enterRoom(alice));
  SoundSync* own = alice.in([] { return NetworkPlayer::Local()->BodyAnimator->getComponent<SoundSync>(); });
  ASSERT_NE(own, nullptr);
  auto joinerHears = [&](const std::string& name) -> std::string {
    Client& joiner = addClient(name, 0, 3, &armedCatalog());
    if (!enterRoom(joiner)) return "not in the room";
    SoundSync* copy = nullptr;
    // The footstep's set 3, buffered after the selections through the same view, marks that
    // they have all arrived.
    if (!until([&] {
          NetworkPlayer* body = bodyOf(joiner, alice);
          Footstep* marker = body ? body->BodyAnimator->getComponent<Footstep>() : nullptr;
          copy = body ? body->BodyAnimator->getComponent<SoundSync>() : nullptr;
          return copy && marker && !marker->stepClips().empty();
        }))
      return "the marker did not arrive";
    return copy->shotClip() ? copy->shotClip()->name() : "nothing selected";
  };
  auto markEnd = [&] { own->View->rpc("a", net::CallTarget::OthersBuffered, 3); };

  alice.in([&] {
    own->View->rpc("b", net::CallTarget::AllBuffered, 0);  // the melee weapon's
    own->View->rpc("b", net::CallTarget::AllBuffered, 1);  // then the gun's
    markEnd();
  });
  EXPECT_EQ(joinerHears("Bob"), "Shot1");

  alice.in([&] {
    alice.net.removeBufferedCalls(*own->View);
    own->View->rpc("b", net::CallTarget::AllBuffered, 0);
    markEnd();
  });
  EXPECT_EQ(joinerHears("Carol"), "Shot0");
  EXPECT_EQ(own->shotClip()->name(), "Shot0");
}

}  // namespace
}  // namespace game::test

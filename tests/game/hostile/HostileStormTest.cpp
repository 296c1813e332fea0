// A hostile member of the room sends every remote call the game's components know, to every
// view it can see, with arguments of every wrong shape, and forged pose and animator states of
// its own body. The honest clients stay in the match with sound state, nothing grows without
// bound, and a late joiner sees the honest players as they are.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/ui/Graphic.h"
#include "game/match/Footstep.h"
#include "game/rooms/ChatText.h"
#include "game/scenes/ArenaScene.h"
#include "tests/game/hostile/HostilePeer.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {
namespace {

using engine::Value;
using engine::net::CallTarget;
using Bytes = std::vector<std::uint8_t>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kDInf = std::numeric_limits<double>::infinity();
constexpr double kDMax = std::numeric_limits<double>::max();

// Every name that a component of the game registers, remote-callable or not.
const std::vector<std::string> kMethods = {
    "m", "x", "a", "b", "GetMessage", "SendMessage", "ShowDisconnected", "SendNotice", "ShowAlert",
    "ScrollToBottom", "SaveAndReturnToMenu", "KickForCheating", "SpawnLocalPlayer", "LoadGameScene", "Leave",
    "ForceStandUp", "ToggleObject", "DownloadUpdate", "SaveNickname", "JoinServer", "SwitchRegion", "Get0", "Get1",
    "CancelSearch", "Rg", "Rp", "Rp2"};

const std::vector<std::string> kStrings = {
    "", "Swing", "Stab", "Speed", std::string(1024, 'x'), std::string(1025, 'x'), "\xff\xfe", "\xc0\x80",
    "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", std::string("a\0b", 3), "\n\r\t\x01\x7f",
    std::string(300, '\xff'), std::string(200, 'y') + "\xF0\x9F\x98\x80"};

const std::vector<std::int32_t> kInts = {0, 1, -1, 2, 4, 5, 14, 15, 16, 99, 1 << 24, (1 << 24) + 1,
                                         std::numeric_limits<std::int32_t>::max(),
                                         std::numeric_limits<std::int32_t>::min()};

const std::vector<float> kFloats = {0.0f, -0.0f, kNaN, kInf, -kInf, std::numeric_limits<float>::max(),
                                    -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                                    1e7f, 12.5f};

class Storm {
 public:
  explicit Storm(std::uint32_t seed) : rng_(seed) {}

  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
  }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  Value value() {
    switch (below(4)) {
      case 0: return below(2) == 0;
      case 1: return pick(kInts);
      case 2: return pick(kFloats);
      default: return pick(kStrings);
    }
  }
  // Mostly short argument lists, the shapes the game's methods take among them; now and then
  // longer than the protocol carries.
  std::vector<Value> args() {
    const int n = below(10) == 0 ? below(18) : below(3);
    std::vector<Value> out;
    for (int i = 0; i < n; ++i) out.push_back(value());
    return out;
  }
  CallTarget target() { return static_cast<CallTarget>(below(engine::net::proto::kCallTargetCount)); }

  // A pose state as the transform sync lays it out, with any of its fields extreme.
  Bytes pose() {
    const float pick7[] = {pick(kFloats), 1.0f, 2.0f, 9.99e6f, -9.99e6f, 1e-30f, 0.0f};
    float f[7];
    for (float& v : f) v = below(3) == 0 ? pick(kFloats) : pick7[below(7)];
    static const double clocks[] = {kNaN, kDInf, -kDInf, kDMax, -kDMax, 0.0, -5.0, 1e300, 1e9};
    clock_ += 0.02;
    const double sentAt = below(3) == 0 ? clocks[below(9)] : clock_;
    Bytes out(36);
    std::memcpy(out.data(), f, 28);
    std::memcpy(out.data() + 28, &sentAt, 8);
    if (below(8) == 0) out.resize(static_cast<std::size_t>(below(257)) + 1, 0xAB);
    return out;
  }
  // An animator state for the body's controller: 7 parameters, a float, three bools, an
  // integer and two triggers; now and then of the wrong size or count.
  Bytes animation() {
    Bytes out{7};
    auto put = [&](std::uint32_t u) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    };
    float speed = pick(kFloats);
    put(std::bit_cast<std::uint32_t>(speed));
    for (int i = 0; i < 3; ++i) out.push_back(static_cast<std::uint8_t>(below(3)));
    put(static_cast<std::uint32_t>(pick(kInts)));
    out.push_back(static_cast<std::uint8_t>(below(3)));
    out.push_back(0);
    if (below(6) == 0) out[0] = static_cast<std::uint8_t>(below(256));
    if (below(6) == 0) out.resize(static_cast<std::size_t>(below(257)) + 1, 0x01);
    return out;
  }

 private:
  std::mt19937 rng_;
  double clock_ = 0;
};

bool finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(engine::Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class HostileStormTest : public GameTest {
 protected:
  // Every body copy and the chat of one honest client are sound.
  void expectSound(Client& c, const char* who) {
    SCOPED_TRACE(who);
    c.in([&] {
      GameManager* manager = GameManager::Instance();
      ASSERT_TRUE(manager);
      const std::set<const engine::Material*> skins = [&] {
        std::set<const engine::Material*> s;
        for (auto& m : manager->Skins) s.insert(m.get());
        return s;
      }();
      for (NetworkPlayer* p : c.world.findAll<NetworkPlayer>(true)) {
        const engine::Transform& t = p->transform();
        EXPECT_TRUE(finite(t.position()) && finite(t.rotation()));
        EXPECT_LE(length(t.position()), 1e7f * 2);
        ASSERT_GE(p->weaponIndex(), 0);
        ASSERT_LT(p->weaponIndex(), static_cast<int>(p->WeaponModels.size()));
        // The owner's own copy keeps its models; the others show the one last sent.
        for (std::size_t i = 0; i < p->WeaponModels.size() && !p->View->isMine(); ++i)
          EXPECT_EQ(p->WeaponModels[i]->activeSelf(), static_cast<int>(i) == p->weaponIndex());
        for (auto& r : p->BodyRenderers) {
          const engine::Material* m = r->sharedMaterial().get();
          EXPECT_TRUE(skins.contains(m) || (m && m->name().ends_with("-Body")));
        }
        if (p->BodyAnimator) {
          EXPECT_TRUE(std::isfinite(p->BodyAnimator->getFloat("Speed")));
        }
      }
      ChatMaster* chat = ChatMaster::Instance();
      ASSERT_TRUE(chat);
      EXPECT_LE(chat->lines().size(), ChatMaster::kMaxLines);
      for (auto& line : chat->lines()) {
        if (!line) continue;
        const auto* label = line->getComponentInChildren<engine::Text>(true);
        ASSERT_TRUE(label);
        EXPECT_EQ(cleanLine(label->text()), label->text()) << "a shown line is valid and short";
      }
    });
  }

  void storm(Client& mallory, Storm& s, int calls) {
    mallory.in([&] {
      std::vector<engine::net::NetworkView*> views = mallory.world.findAll<engine::net::NetworkView>(true);
      ASSERT_GT(views.size(), 3u * (2 + kForgedLimbs));
      {
        // What the protocol cannot carry is refused by the client library and logged.
        engine::ScopedLogCapture refused;
        for (int i = 0; i < calls; ++i)
          mallory.net.call(*s.pick(views), s.pick(kMethods), s.target(), s.args());
        EXPECT_TRUE(refused.contains(engine::LogLevel::Error, "non-finite"));
        EXPECT_TRUE(refused.contains(engine::LogLevel::Error, "breaks the message limits"));
      }
      // Lines in the shape the chat takes, with hostile texts and kinds.
      engine::net::NetworkView* chatView = mallory.net.findView(kChatViewId);
      ASSERT_TRUE(chatView);
      for (int i = 0; i < 150; ++i)
        mallory.net.call(*chatView, "GetMessage", s.target(), {s.pick(kStrings), s.pick(kInts)});
      // The owner-only calls in the shapes they take: on its own body with any index, on the
      // others' bodies with indices that would count from their owners.
      for (auto* v : views) {
        const bool mine = v->isMine();
        for (const char* name : {"m", "a", "b"})
          mallory.net.call(*v, name, CallTarget::OthersBuffered, {mine ? s.pick(kInts) : std::int32_t{3}});
        mallory.net.call(*v, "x", CallTarget::Others, {mine ? s.pick(kStrings) : std::string("Swing")});
        mallory.net.call(*v, "a", CallTarget::Others, {});
      }
      for (ForgedSync* sync : mallory.world.findAll<ForgedSync>(true)) {
        if (!sync->gameObject().getComponent<engine::net::NetworkView>()->isMine()) continue;
        const bool pose = sync->gameObject().transform().parent() == nullptr;
        // Now and then a state of the other kind, which the view's sync does not take.
        for (int i = 0; i < 60; ++i) sync->queue.push_back(pose != (s.below(10) == 0) ? s.pose() : s.animation());
      }
    });
  }
  // Until the forged states have all gone out and the others have had time to take them.
  bool drained(Client& mallory) {
    bool sent = until([&] {
      return mallory.in([&] {
        for (ForgedSync* sync : mallory.world.findAll<ForgedSync>(true))
          if (!sync->queue.empty()) return false;
        return true;
      });
    });
    frames(30);
    return sent;
  }
  // Alice (in skin 5) and Bob in a room, and Mallory on `catalog`, connected.
  Client& honestPairAndMallory(const engine::Catalog& catalog) {
    twoInARoom(5);
    Client& mallory = addClient("Mallory", 0, 3, &catalog);
    EXPECT_TRUE(connect(mallory));
    return mallory;
  }
};

TEST_F(HostileStormTest, HonestClientsStaySoundUnderAHostilePeer) {
  Client& mallory = honestPairAndMallory(hostileCatalog());
  ASSERT_FALSE(HasFatalFailure());
  Client& alice = *alice_;
  Client& bob = *bob_;
  ASSERT_TRUE(enterRoom(mallory));
  ASSERT_TRUE(until([&] { return bodyOf(alice, mallory) && bodyOf(bob, mallory); }))
      << "the forged body carries the game body's views";
  alice.in([&] { localBody(alice)->SendWeaponIndex(2); });
  ASSERT_TRUE(until([&] { return bodyOf(bob, alice)->weaponIndex() == 2; }));
  const auto bobsSkinOnAlice = alice.in([&] { return bodyOf(alice, bob)->BodyRenderers[0]->sharedMaterial()->name(); });
  const auto bobsStepsOnAlice = alice.in([&] {
    return bodyOf(alice, bob)->BodyAnimator->gameObject().getComponent<Footstep>()->stepClips();
  });
  const auto alicesSkinOnBob = bob.in([&] { return bodyOf(bob, alice)->BodyRenderers[0]->sharedMaterial()->name(); });

  // The chat starts full, so that what the storms leave behind can be compared: the server
  // refuses Mallory's buffered lines once her share of the room's cache is used up.
  mallory.in([&] {
    engine::net::NetworkView* chatView = mallory.net.findView(kChatViewId);
    for (std::size_t i = 0; i < ChatMaster::kMaxLines; ++i)
      mallory.net.call(*chatView, "GetMessage", CallTarget::Others, {std::string("hello"), std::int32_t{0}});
  });
  ASSERT_TRUE(until([&] { return alice.in([] { return ChatMaster::Instance()->lines().size(); }) == ChatMaster::kMaxLines; }));

  Storm s(20261231);
  std::size_t objectsAfterFirst = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(storm(mallory, s, 1500));
    ASSERT_TRUE(drained(mallory));
    for (Client* c : {&alice, &bob}) {
      ASSERT_TRUE(inGameWithBody(*c));
      ASSERT_TRUE(c->net.inRoom());
      EXPECT_EQ(c->net.currentRoom()->playerCount(), 3);
    }
    expectSound(alice, "Alice");
    expectSound(bob, "Bob");
    EXPECT_EQ(alice.in([] { return ChatMaster::Instance()->lines().size(); }), ChatMaster::kMaxLines);
    // Calls on a body from anyone but its owner change nothing.
    EXPECT_EQ(alice.in([&] { return bodyOf(alice, bob)->BodyRenderers[0]->sharedMaterial()->name(); }), bobsSkinOnAlice);
    EXPECT_EQ(bob.in([&] { return bodyOf(bob, alice)->BodyRenderers[0]->sharedMaterial()->name(); }), alicesSkinOnBob);
    EXPECT_EQ(bob.in([&] { return bodyOf(bob, alice)->weaponIndex(); }), 2);
    EXPECT_EQ(alice.in([&] {
      return bodyOf(alice, bob)->BodyAnimator->gameObject().getComponent<Footstep>()->stepClips();
    }), bobsStepsOnAlice);
    const std::size_t objects = alice.in([&] { return alice.world.objectCount(); });
    if (round == 0) objectsAfterFirst = objects;
    if (round == 1) {
      EXPECT_LE(objects, objectsAfterFirst + 4) << "a second storm leaves nothing more behind";
    }
  }

  // The honest players still talk and see each other move.
  bob.in([&] { ChatMaster::Instance()->View->rpc("GetMessage", CallTarget::AllViaServer, std::string("still here"), 0); });
  ASSERT_TRUE(until([&] {
    return alice.in([&] {
      auto& lines = ChatMaster::Instance()->lines();
      const auto* label = lines.empty() || !lines.back() ? nullptr : lines.back()->getComponentInChildren<engine::Text>(true);
      return label && label->text() == "still here";
    });
  }));
  ASSERT_TRUE(until([&] {
    const engine::Vec3 at = bob.in([&] { return localBody(bob)->transform().position(); });
    return alice.in([&] { return length(bodyOf(alice, bob)->transform().position() - at) < 0.3f; });
  })) << "Bob's copy on Alice follows his pose";

  // A late joiner replays the buffered calls, the forged ones among them.
  Client& carol = addClient("Carol");
  ASSERT_TRUE(enterRoom(carol));
  ASSERT_TRUE(until([&] { return bodyOf(carol, alice) && bodyOf(carol, bob) && bodyOf(carol, mallory); }));
  frames(30);
  expectSound(carol, "Carol");
  EXPECT_EQ(carol.in([&] { return bodyOf(carol, alice)->BodyRenderers[0]->sharedMaterial()->name(); }), alicesSkinOnBob);
}

// A menu with nothing but the chat's scene view, and the forged body: a member that only comes
// and goes.
const engine::Catalog& churnCatalog() {
  static const engine::Catalog catalog = [] {
    engine::Catalog c;
    c.addScene(kMenuScene, "Empty", [](engine::World& w) {
      w.createObject("Chat").addComponent<engine::net::NetworkView>().setViewId(kChatViewId);
    });
    c.addTemplate(kPlayerTemplateName, &buildForgedBody);
    return c;
  }();
  return catalog;
}

TEST_F(HostileStormTest, AMemberComingAndGoingLeavesNothingBehind) {
  Client& mallory = honestPairAndMallory(churnCatalog());
  ASSERT_FALSE(HasFatalFailure());
  Client& alice = *alice_;
  Client& bob = *bob_;
  std::size_t objectsHalfway = 0;
  constexpr int kVisits = 12;
  for (int visit = 1; visit <= kVisits; ++visit) {
    SCOPED_TRACE(visit);
    ASSERT_TRUE(mallory.in([&] { return mallory.net.joinRoom("ffa dm 1"); }));
    ASSERT_TRUE(until([&] { return mallory.net.inRoom(); }));
    mallory.in([&] {
      ASSERT_TRUE(mallory.net.instantiate(kPlayerTemplateName, {0, 1, 0}, engine::Quat::identity()));
      engine::net::NetworkView* chat = mallory.net.findView(kChatViewId);
      ASSERT_TRUE(chat);
      for (int i = 0; i < 20; ++i) chat->rpc("GetMessage", CallTarget::OthersBuffered, std::string(200, 'z'), i);
    });
    ASSERT_TRUE(until([&] { return bodyOf(alice, mallory) && bodyOf(bob, mallory); }));
    ASSERT_TRUE(mallory.in([&] { return mallory.net.leaveRoom(false); }));
    ASSERT_TRUE(until([&] {
      return !mallory.net.inRoom() && mallory.net.isConnected() && alice.net.currentRoom()->playerCount() == 2 &&
             bob.net.currentRoom()->playerCount() == 2;
    }));
    frames(2);
    for (Client* c : {&alice, &bob}) {
      EXPECT_EQ(c->in([&] { return c->world.findAll<NetworkPlayer>(true).size(); }), 2u) << "the visitor's body went";
      ASSERT_TRUE(inGameWithBody(*c));
    }
    const std::size_t objects = alice.in([&] { return alice.world.objectCount(); });
    if (visit == kVisits / 2) objectsHalfway = objects;
    if (visit == kVisits) {
      EXPECT_LE(objects, objectsHalfway + 4) << "the later visits leave nothing more behind";
    }
  }
  expectSound(alice, "Alice");
  expectSound(bob, "Bob");
}

}  // namespace
}  // namespace game::test

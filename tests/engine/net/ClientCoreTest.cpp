// The client's rules without a socket, as the server core is tested: a recording transport
// hands the client the service's datagrams, including a hostile service's, and keeps what the
// client sends.

#include "NetFixture.h"
#include "RecordingTransport.h"

namespace engine::net::test {
namespace {

using namespace proto;

// Wires a world, its client and a recording transport together. The test speaks as the service
// through wire_, then reads what the listener and the receivers noted. The template has two views,
// on root and limb, and the scene has one with the fixed id 5, which the id checks below depend
// on.
class ClientCoreTest : public ::testing::Test {
 protected:
  ClientCoreTest() {
    journal_ = std::make_shared<std::vector<std::string>>();
    // The lambda holds its own share of the journal, so receivers built later, in whatever frame,
    // write to the same list the test reads.
    catalog_.addTemplate("Body", [j = journal_](World& w) -> GameObject& {
      auto& root = w.createObject("Body");
      root.addComponent<NetworkView>();
      root.addComponent<Receiver>(j, "body");
      auto& limb = w.createObject("Limb", &root.transform());
      limb.addComponent<NetworkView>();
      return root;
    });
    catalog_.addScene(1, "scene", [j = journal_](World& w) {
      auto& chat = w.createObject("Chat");
      chat.addComponent<NetworkView>().setViewId(5);
      chat.addComponent<Receiver>(j, "chat");
    });
    wire_ = std::make_shared<Wire>();
    world_ = std::make_unique<World>(WorldOptions{&catalog_, nullptr, 3, "core"});
    // The client owns the transport. The shared wire is what stays in the test's hands.
    net_ = &world_->addSystem<NetworkClient>(*world_, std::make_unique<RecordingTransport>(wire_));
    WorldScope scope(*world_);
    world_->loadSceneNow(1);
    auto& o = world_->createObject("listener");
    // The listener has to outlive scene changes, or the client would lose the test's ear at the
    // next load.
    world_->keepAcrossLoads(o);
    listener_ = &o.addComponent<Listener>();
    net_->addListener(*listener_);
    net_->settings().serverAddress = "service:1";
    net_->setNickname("me");
  }
  void frame() { world_->step(1.0f / 60); }
  std::vector<std::string>& events() { return listener_->events; }
  // Connected, welcomed, and in room "r" as actor 1 beside actor 2.
  void inRoom() {
    ASSERT_TRUE(net_->connectUsingSettings());
    wire_->connected();
    wire_->message(Welcome{9});
    frame();
    ASSERT_TRUE(net_->joinRoom("r"));
    frame();
    wire_->message(Joined{"r", 4, 1, {{1, "me", ""}, {2, "other", ""}}});
    frame();
    ASSERT_TRUE(net_->inRoom());
    // Drops the connecting and joining events, so that a test's expectations start from an empty
    // list.
    events().clear();
  }

  engine::ScopedLogCapture quiet_;
  Journal journal_;
  // Declared before world_, which is given a pointer to it: members are destroyed in reverse
  // order, so the world goes first.
  Catalog catalog_;
  std::shared_ptr<Wire> wire_;
  std::unique_ptr<World> world_;
  NetworkClient* net_ = nullptr;
  Listener* listener_ = nullptr;
};

TEST_F(ClientCoreTest, TheSessionSaysHelloJoinsAndLeavesThroughItsTransport) {
  ASSERT_TRUE(net_->connectToRegion("us"));
  EXPECT_EQ(wire_->opened, std::vector<std::string>{"service:1"});
  frame();
  EXPECT_TRUE(wire_->sent.empty()) << "nothing goes out before the connection is answered";
  wire_->connected();
  frame();
  ASSERT_EQ(wire_->sentOf<Hello>().size(), 1u);
  EXPECT_EQ(wire_->sentOf<Hello>()[0].region, "us");
  // An answered connection is not enough. The client counts as connected once the service has
  // welcomed it.
  EXPECT_FALSE(net_->isConnected());
  wire_->message(Welcome{9});
  frame();
  EXPECT_TRUE(net_->isConnected());
  EXPECT_EQ(net_->ping(), 42);
  ASSERT_TRUE(net_->joinRoom("r"));
  frame();
  ASSERT_EQ(wire_->sentOf<JoinRoom>().size(), 1u);
  EXPECT_EQ(wire_->sentOf<JoinRoom>()[0], (JoinRoom{"r", "me"}));
  wire_->message(Joined{"r", 4, 3, {{2, "other", ""}, {3, "me", ""}}});
  frame();
  ASSERT_NE(net_->currentRoom(), nullptr);
  EXPECT_EQ(net_->currentRoom()->playerCount(), 2);
  EXPECT_EQ(net_->localPlayer()->actorId, 3);
  ASSERT_TRUE(net_->leaveRoom(true));
  frame();
  EXPECT_EQ(wire_->sentOf<LeaveRoom>().size(), 1u);
  wire_->message(Left{});
  frame();
  // Leaving a room leads back to the service, which the listener hears as a second "connected".
  EXPECT_EQ(events(), (std::vector<std::string>{"connected", "joined", "left", "connected"}));
  net_->disconnect();
  // True marks a close the client asked for. A lost connection is closed with false, as the next
  // test checks.
  EXPECT_EQ(wire_->closed, std::vector<bool>{true});
  frame();
  EXPECT_EQ(events().back(), "disconnected 0");
  EXPECT_EQ(wire_->undecodable, 0);
}

TEST_F(ClientCoreTest, CausesOfADisconnectAndAnUnreachableService) {
  // Without a reason from the service, the cause depends on whether the connection was ever
  // answered: a timeout if so, unreachable if not. A reason the client does not know, such as 77,
  // is treated as a lost connection.
  struct Case {
    DisconnectReason reason;
    bool answered;
    int cause;
  } cases[] = {
      {DisconnectReason::UserLimit, true, kUserLimit},     {DisconnectReason::ProtocolVersion, true, kRefusedVersion},
      {DisconnectReason::RuleBroken, true, kCutOff},       {DisconnectReason::ServerClosing, true, kConnectionLost},
      {DisconnectReason::None, true, kTimedOut},           {DisconnectReason::None, false, kUnreachable},
      {static_cast<DisconnectReason>(77), true, kConnectionLost},
  };
  for (const Case& k : cases) {
    events().clear();
    ASSERT_TRUE(net_->connectUsingSettings());
    if (k.answered) wire_->connected();
    wire_->disconnected(k.reason);
    frame();
    EXPECT_EQ(events(), std::vector<std::string>{"disconnected " + std::to_string(k.cause)})
        << static_cast<int>(k.reason) << " " << k.answered;
    EXPECT_FALSE(wire_->closed.back()) << "a lost connection is closed at once";
  }
  // Here the attempt itself cannot start, yet the request still returns true and the failure
  // arrives as an event in the next frame.
  events().clear();
  net_->settings().serverAddress = "unreachable";
  ASSERT_TRUE(net_->connectUsingSettings());
  frame();
  EXPECT_EQ(events(), std::vector<std::string>{"disconnected " + std::to_string(kUnreachable)});
}

TEST_F(ClientCoreTest, AHostileServiceIsNotHeard) {
  inRoom();
  // Counted before the messages go in, to show afterwards that the client sent nothing in reply.
  const auto before = wire_->sent.size();
  // Each of these is ignored: no callback, no object, no call runs.
  wire_->datagram({0xff, 0x00, 0x13});                                          // malformed
  wire_->message(Joined{"again", 4, 7, {}});                                    // joined while in a room
  wire_->message(PlayerEntered{{0, "nobody", ""}});                             // impossible actor
  wire_->message(PlayerEntered{{1, "me again", ""}});                           // already there
  // An actor's views are numbered from actor * 100000 + 1, so actor 2 may use 200001 and up. Here
  // 100001 belongs to the local player and 5 to the scene. The variants that follow break the same
  // rule in other ways: a foreign range, the unused base number, a duplicate and a wrong count.
  wire_->message(Instantiate{2, "Body", {}, {0, 0, 0, 1}, 0, {100001, 5}});    // takes the scene view
  wire_->message(Instantiate{2, "Body", {}, {0, 0, 0, 1}, 0, {300001, 300002}});  // another's ids
  wire_->message(Instantiate{2, "Body", {}, {0, 0, 0, 1}, 0, {200000, 200001}});  // the range's first id
  wire_->message(Instantiate{2, "Body", {}, {0, 0, 0, 1}, 0, {200001, 200001}});  // one id twice
  wire_->message(Instantiate{2, "Body", {}, {0, 0, 0, 1}, 0, {200001}});          // not the template's views
  wire_->message(Instantiate{9, "Body", {}, {0, 0, 0, 1}, 0, {900001, 900002}});  // not a member
  wire_->message(Call{9, 5, "Say", CallTarget::All, {std::string("x"), 1}});      // not a member
  wire_->message(Call{2, 5, "Plain", CallTarget::All, {1}});                     // not remote-callable
  wire_->message(Call{1, 5, "Say", CallTarget::Others, {std::string("x"), 1}});  // its own, not echoed
  wire_->message(Sync{5, {1, 2, 3}}, kSyncChannel);                              // a scene view's sync
  wire_->message(PlayerLeft{1});                                                 // the local player
  frame();
  // A second frame lets anything put off by the first come to light.
  frame();
  EXPECT_TRUE(events().empty()) << ::testing::PrintToString(events());
  EXPECT_TRUE(journal_->empty()) << ::testing::PrintToString(*journal_);
  EXPECT_EQ(net_->currentRoom()->playerCount(), 2);
  for (int id : {100001, 200001, 300001, 900001}) EXPECT_EQ(net_->findView(id), nullptr) << id;
  ASSERT_NE(net_->findView(5), nullptr);
  EXPECT_EQ(net_->findView(5)->gameObject().name(), "Chat");
  EXPECT_EQ(wire_->sent.size(), before) << "nothing answers a hostile message";

  // What a member may do still works: its body comes, its calls run, and it goes with it.
  wire_->message(Instantiate{2, "Body", {}, {0, 0, 0, 1}, 0, {200001, 200002}});
  // Arrives in the same frame as the object it addresses, so the messages have to be handled in
  // the order they came.
  wire_->message(Call{2, 200001, "Say", CallTarget::All, {std::string("hi"), 2}});
  wire_->message(Call{2, 5, "Say", CallTarget::Others, {std::string("chat"), 0}});
  frame();
  ASSERT_NE(net_->findView(200001), nullptr);
  EXPECT_EQ(*journal_, (std::vector<std::string>{"body.Say(hi,2)<-2", "chat.Say(chat,0)<-2"}));
  wire_->message(PlayerLeft{2});
  frame();
  EXPECT_EQ(events(), std::vector<std::string>{"player left other"});
  // The object is looked up after one more frame, by which time its destruction has been carried
  // out.
  frame();
  EXPECT_EQ(net_->findView(200001), nullptr);
}

TEST_F(ClientCoreTest, OwnObjectsAndCallsGoOutOnceAFrameWithTheirIds) {
  inRoom();
  wire_->sent.clear();
  GameObject* body = net_->instantiate("Body", {1, 2, 3}, Quat::identity());
  ASSERT_NE(body, nullptr);
  NetworkView* view = body->getComponent<NetworkView>();
  ASSERT_TRUE(view->rpc("Say", CallTarget::AllBuffered, std::string("x"), 1));
  EXPECT_TRUE(wire_->sent.empty()) << "queued until the frame's send";
  frame();
  const auto made = wire_->sentOf<Instantiate>();
  ASSERT_EQ(made.size(), 1u);
  // The root and its limb take the first two numbers of actor 1's range, root first.
  EXPECT_EQ(made[0].viewIds, (std::vector<std::int32_t>{100001, 100002}));
  ASSERT_EQ(wire_->sentOf<Call>().size(), 1u);
  EXPECT_EQ(wire_->sentOf<Call>()[0].viewId, 100001);
  EXPECT_EQ(*journal_, std::vector<std::string>{"body.Say(x,1)<-1"}) << "a call for all runs here at once";
  // The service relays it back to everyone: the sender does not run it twice.
  wire_->message(Call{1, 100001, "Say", CallTarget::AllBuffered, {std::string("x"), 1}});
  frame();
  EXPECT_EQ(journal_->size(), 1u);
}

}  // namespace
}  // namespace engine::net::test

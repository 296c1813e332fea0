// The chat component in a room of the real server: what is sent, how lines look and sound,
// the order across clients, and the bounds on what a peer can make a client keep.

#include <gtest/gtest.h>

#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {
namespace {

// Puts one or more clients into a room and compares the chat lines that each of them shows.
// ChatMaster::Instance() is looked up inside Client::in, so that each client answers with its own
// chat. Typed messages, notices and view calls are waited for with until before they are compared,
// while lines added by calling the chat's own methods can be checked at once. Line texts are read
// through texts() and the newest label through lastLabel().
std::vector<std::string> texts(Client& c) {
  return c.in([] {
    std::vector<std::string> out;
    for (auto& l : ChatMaster::Instance()->lines())
      if (l) out.push_back(l->getComponentInChildren<engine::Text>(true)->text());
    return out;
  });
}

// Needs at least one line, and the last entry must not be null; callers add a line or wait for one
// first.
engine::Text* lastLabel(Client& c) {
  return c.in([] { return ChatMaster::Instance()->lines().back()->getComponentInChildren<engine::Text>(true); });
}

class ChatMasterTest : public GameTest {
 protected:
  // The pointer is followed without a check, so the client must have entered a room before this is
  // called.
  ChatMaster& chat(Client& c) { return *c.in([] { return ChatMaster::Instance(); }); }
  void type(Client& c, const std::string& text) {
    c.in([&] {
      chat(c).MessageInput->setText(text);
      chat(c).SendMessage();
    });
  }
};

TEST_F(ChatMasterTest, TypedMessagesFollowTheSendRules) {
  Client& alice = addClient("Alice");
  ASSERT_TRUE(enterRoom(alice));
  const std::string seventy(70, 'a');
  const std::string eleven = "hello there";
  // The steps share one chat and their order matters, because the remembered message carries over
  // from step to step. Blank text is refused, yet leading spaces before real text are kept in the
  // line.
  const struct {
    std::string text;
    bool sent;
  } steps[] = {
      {seventy, true},
      {std::string(71, 'b'), false},
      {"hey", true},
      {"hey", true},  // up to 6 characters are never refused as repeats
      {eleven, true},
      {eleven, false},
      {"ok", true},
      {eleven, false},  // the short message did not replace the remembered one
      {"Hello there", true},  // case counts
      {"     ", false},
      {"   spaced", true},
  };
  std::vector<std::string> expected;
  for (const auto& s : steps) {
    type(alice, s.text);
    // An accepted message empties the input field; a refused one stays there for the player to
    // edit.
    EXPECT_EQ(chat(alice).MessageInput->text(), s.sent ? "" : s.text) << '"' << s.text << '"';
    if (s.sent) expected.push_back("[3] Alice : " + s.text);
  }
  ASSERT_TRUE(until([&] { return texts(alice).size() >= expected.size(); }));
  // The extra frames give a message that should have been refused time to arrive, where the exact
  // comparison would catch it.
  frames(5);
  EXPECT_EQ(texts(alice), expected);
}

TEST_F(ChatMasterTest, LineKindsChooseColourAndSound) {
  Client& alice = addClient("Alice");
  ASSERT_TRUE(enterRoom(alice));
  const engine::Color templateColor = alice.in([&] {
    return chat(alice).LineTemplate->getComponent<engine::Text>()->color;
  });
  // Kind 0 is plain and kind 1 a notice; 7 and -1 show that other values are treated like 2.
  const struct {
    int kind;
    engine::Color color;
    const char* clip;  // empty: silent
  } cases[] = {{0, templateColor, ""},
               {1, ChatMaster::kNoticeColor, "Notice"},
               {2, ChatMaster::kAlertColor, "Alert"},
               {7, ChatMaster::kAlertColor, "Alert"},
               {-1, ChatMaster::kAlertColor, "Alert"}};
  // Pins the colour's actual value, since the table compares labels with the constant itself.
  EXPECT_EQ(toColor32(ChatMaster::kNoticeColor), (engine::Color32{255, 235, 4, 255}));
  for (const auto& c : cases) {
    // Emptying the log first means that a single entry must belong to the line added next.
    alice.audio->clear();
    alice.in([&] { chat(alice).GetMessage("line " + std::to_string(c.kind), c.kind); });
    engine::Text* label = lastLabel(alice);
    EXPECT_EQ(label->text(), "line " + std::to_string(c.kind));
    EXPECT_EQ(label->color, c.color) << "kind " << c.kind;
    if (*c.clip) {
      ASSERT_EQ(alice.audio->log().size(), 1u) << "kind " << c.kind;
      EXPECT_EQ(alice.audio->log()[0].clip, c.clip);
      EXPECT_TRUE(alice.audio->log()[0].oneShot);
    } else {
      EXPECT_TRUE(alice.audio->log().empty()) << "kind " << c.kind;
    }
  }
}

TEST_F(ChatMasterTest, LocalLinesAndNotices) {
  Client& alice = addClient("Alice");
  Client& bob = addClient("Bob");
  ASSERT_TRUE(enterRoom(alice));
  ASSERT_TRUE(enterRoom(bob));
  alice.audio->clear();
  alice.in([&] { chat(alice).ShowDisconnected("[4] Zed"); });
  EXPECT_EQ(lastLabel(alice)->text(), "[4] Zed disconnected");
  EXPECT_EQ(lastLabel(alice)->color, ChatMaster::kNoticeColor);
  ASSERT_EQ(alice.audio->log().size(), 1u);
  EXPECT_EQ(alice.audio->log()[0].clip, "Disconnect");

  // If that scroll were still waiting, the routine count below would include it and the alert
  // would seem to scroll.
  frames(1);  // the line's scroll has run
  alice.audio->clear();
  alice.in([&] { chat(alice).ShowAlert("careful"); });
  EXPECT_EQ(lastLabel(alice)->text(), "careful");
  EXPECT_EQ(lastLabel(alice)->color, ChatMaster::kAlertColor);
  ASSERT_EQ(alice.audio->log().size(), 1u);
  EXPECT_EQ(alice.audio->log()[0].clip, "Alert");
  EXPECT_EQ(alice.in([&] { return chat(alice).runningRoutines("ScrollToBottom"); }), 0) << "an alert does not scroll";

  // The notice is joined straight to the name, so its leading space is what separates the two.
  alice.in([&] { chat(alice).SendNotice(" found a secret"); });
  for (Client* c : {&alice, &bob}) {
    ASSERT_TRUE(until([&] { return !texts(*c).empty() && texts(*c).back() == "[3] Alice found a secret"; })) << c->world.name();
    EXPECT_EQ(lastLabel(*c)->color, ChatMaster::kNoticeColor);
  }
}

TEST_F(ChatMasterTest, EveryClientShowsTheMessagesInTheServersOrder) {
  Client& alice = addClient("Alice");
  Client& bob = addClient("Bob");
  Client& carol = addClient("Carol");
  for (Client* c : {&alice, &bob, &carol}) ASSERT_TRUE(enterRoom(*c));
  // Those who were there first see the later arrivals: Alice sees Bob and Carol, Bob sees only
  // Carol.
  ASSERT_TRUE(until([&] { return texts(alice).size() == 2 && texts(bob).size() == 1; }));  // "connected" lines
  // The "connected" lines differ between clients, so only lines with the " : " of a typed message
  // are compared.
  auto chatOnly = [&](Client& c) {
    std::vector<std::string> out;
    for (auto& t : texts(c))
      if (t.find(" : ") != std::string::npos) out.push_back(t);
    return out;
  };
  for (int round = 0; round < 4; ++round) {
    type(alice, "a" + std::to_string(round));
    type(bob, "b" + std::to_string(round));
    type(carol, "c" + std::to_string(round));
    // Rounds 0 and 2 run no frame and rounds 1 and 3 run one, so some messages of neighbouring
    // rounds go out together. Four rounds of three give the 12 lines awaited below.
    frames(round % 2);
  }
  ASSERT_TRUE(until([&] { return chatOnly(alice).size() == 12 && chatOnly(bob).size() == 12 && chatOnly(carol).size() == 12; }));
  // The server decides the order, so the clients are compared with each other and not with a fixed
  // list.
  EXPECT_EQ(chatOnly(alice), chatOnly(bob));
  EXPECT_EQ(chatOnly(alice), chatOnly(carol));

  // Nothing is buffered: a player who comes later sees only what is said after it came.
  Client& dave = addClient("Dave");
  ASSERT_TRUE(enterRoom(dave));
  type(alice, "welcome");
  ASSERT_TRUE(until([&] { return chatOnly(dave).size() == 1; }));
  EXPECT_EQ(chatOnly(dave), std::vector<std::string>{"[3] Alice : welcome"});
}

TEST_F(ChatMasterTest, APeerCannotGrowAnotherClientsChatWithoutBound) {
  Client& alice = addClient("Alice");
  Client& bob = addClient("Bob");
  ASSERT_TRUE(enterRoom(alice));
  ASSERT_TRUE(enterRoom(bob));
  ASSERT_TRUE(until([&] { return texts(alice).size() == 1; }));
  bob.in([&] {
    auto& view = *chat(bob).View;
    // Calling through the view skips the sender's own rules, so only the receiving side can limit
    // these lines.
    for (int i = 0; i < 150; ++i) view.rpc("GetMessage", engine::net::CallTarget::Others, "spam " + std::to_string(i), 0);
    // Calls that do not fit the line's parameters are ignored.
    view.rpc("GetMessage", engine::net::CallTarget::Others, 5, std::string("x"));
    view.rpc("GetMessage", engine::net::CallTarget::Others, std::string("no kind"));
    view.rpc("GetMessage", engine::net::CallTarget::Others, std::string("end"), 0);
  });
  ASSERT_TRUE(until([&] { return !texts(alice).empty() && texts(alice).back() == "end"; }));
  const auto lines = texts(alice);
  ASSERT_EQ(lines.size(), ChatMaster::kMaxLines);
  // 150 spam lines and "end" make 151. Keeping 100 drops spam 0 to 50, so spam 51 comes first; had
  // a misfitting call added a line, this number would be higher.
  EXPECT_EQ(lines.front(), "spam 51") << "the oldest lines go first";
  EXPECT_EQ(lines[lines.size() - 2], "spam 149");
  // The objects of dropped lines get a frame to go before the children of Content are counted.
  frames(1);
  EXPECT_EQ(alice.in([&] { return chat(alice).Content->childCount(); }), static_cast<int>(ChatMaster::kMaxLines));

  // A long line is cut after 128 code units, never inside a character.
  bob.in([&] {
    // The emoji takes units 128 and 129, so it does not fit and is dropped whole. The cut ends the
    // line there, which leaves the 127 letters and none of the z's.
    chat(bob).View->rpc("GetMessage", engine::net::CallTarget::Others,
                        std::string(127, 'y') + "\xF0\x9F\x98\x80" + std::string(300, 'z'), 0);
  });
  ASSERT_TRUE(until([&] { return texts(alice).back()[0] == 'y'; }));
  EXPECT_EQ(lastLabel(alice)->text(), std::string(127, 'y'));
}

TEST_F(ChatMasterTest, ALineScrollsTheListToTheBottomAtTheEndOfTheFrame) {
  Client& alice = addClient("Alice");
  ASSERT_TRUE(enterRoom(alice));
  alice.in([&] {
    // Alerts do not scroll, so they can fill the list without starting the routine under test.
    for (int i = 0; i < 40; ++i) chat(alice).ShowAlert("filler " + std::to_string(i));
    // The layout must know the new lines before the position is set to 1, the top of the list.
    engine::Canvas::forceUpdateCanvases(alice.world);
    chat(alice).ScrollView->setVerticalNormalizedPosition(1);
  });
  // Makes sure the list really starts away from the bottom; otherwise the final check for 0 would
  // prove nothing.
  ASSERT_GT(alice.in([&] { return chat(alice).ScrollView->verticalNormalizedPosition(); }), 0.5f);
  alice.in([&] { chat(alice).GetMessage("last", 0); });
  EXPECT_GT(alice.in([&] { return chat(alice).ScrollView->verticalNormalizedPosition(); }), 0.5f)
      << "not before the frame has been drawn";
  frames(1);
  EXPECT_NEAR(alice.in([&] { return chat(alice).ScrollView->verticalNormalizedPosition(); }), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace game::test

// The version gate against a real HTTP server on loopback: the outcomes of the version and
// info-link texts, their retries, and which links may be opened.

#include "LobbyFixture.h"
#include "engine/core/Application.h"
#include "game/rooms/FetchedLink.h"

namespace game::test {
namespace {

// Taken from the application, so the table keeps matching when the version changes.
const std::string kVersion(engine::Application::version());
// Compared character by character with the label, so spelling, line break and trailing space have
// to stay as they are in the game.
constexpr const char* kNotice = "The game is currently shutdowned due mainteance,\nor for other reason :/ ";

// Each row serves one version and one link. The text must equal the version exactly, since even a
// trailing line break counts as a different one. The text "69" brings up the maintenance notice,
// and "000" is no link to open, so the waiting label stays and the panel closes.
TEST_F(LobbyTest, VersionAndLinkOutcomes) {
  struct Case {
    std::string version, link;
    const char* waiting;  // the label while the link is fetched; null: no link fetch
    const char* label;    // after the link
    bool panel, interactable, maintenance;
  } cases[] = {
      {kVersion, "https://x.example/news", nullptr, "", false, false, false},
      {kVersion + "\n", "https://x.example/new", "Loading...", "Download", true, true, false},
      {"0.0.1", "000", "Loading...", "Loading...", false, false, false},
      {"69", "https://x.example/status", "searching for info..", "open info link", true, true, true},
      {"69", "000", "searching for info..", "searching for info..", false, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("version '" + k.version + "', link '" + k.link + "'");
    site.set("/version", k.version);
    site.set("/info", k.link);
    // The site holds back the link's answer, so the waiting label can be read before the result
    // replaces it.
    site.hold("/info", true);
    // Never connects: the gate alone decides the overlay.
    LobbyClient& c = addClient(3, "tester", "127.0.0.1:no-port");
    ASSERT_TRUE(until([&] { return !c.lobby().VersionCheckRunning; }));
    if (k.waiting) {
      // The request has arrived but its answer is held, so the label can't change during the
      // checks that follow.
      ASSERT_TRUE(until([&] { return site.requests("/info") > 0; }));
      EXPECT_EQ(c.infoLabel(), k.waiting);
      EXPECT_TRUE(c.infoPanel());
      EXPECT_TRUE(c.overlay()) << "a differing version leaves the overlay to the connection";
    } else {
      EXPECT_FALSE(c.overlay()) << "the current version hides the overlay before any connection";
    }
    site.hold("/info", false);
    // For the matching version no link is fetched, so this holds at once.
    ASSERT_TRUE(until([&] { return c.lobby().runningRoutines("InfoLinkRoutine") == 0; }));
    EXPECT_EQ(c.infoLabel(), k.label);
    EXPECT_EQ(c.infoPanel(), k.panel);
    EXPECT_EQ(c.lobby().InfoButton->interactable, k.interactable);
    EXPECT_EQ(c.lobby().MaintenanceText->text(), k.maintenance ? kNotice : "");
    if (k.interactable) {
      c.in([&] { c.lobby().Get0(); });
      EXPECT_EQ(c.world.app().openedUrls(), std::vector<std::string>{k.link});
    }
    // Ends this row's client before the next row changes the served texts; c must not be used
    // after it.
    clients.clear();
  }
}

TEST_F(LobbyTest, ADifferingVersionHidesTheOverlayOnceConnected) {
  startServer();
  site.set("/version", "0.0.1");
  // Held before the client exists, so the connection is certain to come first.
  site.hold("/version", true);
  LobbyClient& c = addClient();
  ASSERT_TRUE(connected(c));
  EXPECT_TRUE(c.overlay()) << "connected, but the version is still asked";
  site.hold("/version", false);
  ASSERT_TRUE(until([&] { return !c.lobby().VersionCheckRunning; }));
  // The overlay needs both: the connection alone left it up, and the answered version check now
  // takes it down.
  EXPECT_FALSE(c.overlay());
}

TEST_F(LobbyTest, FailedFetchesRetryAtOnceThenBackOff) {
  startServer();
  // Four failures and then a success make five requests with four gaps between them.
  site.fail("/version", 4);
  LobbyClient& c = addClient();
  std::vector<double> times;
  int seen = 0;
  ASSERT_TRUE(until([&] {
    // Runs on every step and notes the game time of each request not seen before, so a time is
    // accurate to about one frame.
    for (int r = site.requests("/version"); seen < r; ++seen) times.push_back(c.world.time().time);
    return !c.lobby().VersionCheckRunning;
  }));
  // Fatal, because the loop below reads up to times[4].
  ASSERT_EQ(times.size(), 5u);
  // Each gap is the wait plus one request's round trip (a few frames, more on a busy machine).
  const std::vector<double> waits = {0, 1, 2, 4};
  for (std::size_t i = 0; i < waits.size(); ++i) {
    EXPECT_GE(times[i + 1] - times[i], waits[i]) << i;
    // The slack stays below one second, so neighbouring waits can't be confused: a wait of 1 s has
    // to fall in 1 to 1.9, and one of 2 s in 2 to 2.9.
    EXPECT_LT(times[i + 1] - times[i], waits[i] + 0.9) << i;
  }
  EXPECT_TRUE(c.lobby().Connected);
  EXPECT_FALSE(c.overlay());

  // The overlay stays while the gate keeps failing, though the client is connected.
  site.fail("/version", 3);
  // A second client with its own world meets the three new failures, while the first has already
  // passed the gate.
  LobbyClient& d = addClient();
  ASSERT_TRUE(connected(d));
  EXPECT_TRUE(d.overlay());
  ASSERT_TRUE(until([&] { return !d.lobby().VersionCheckRunning; }));
  EXPECT_FALSE(d.overlay());
}

TEST_F(LobbyTest, AFailedLinkFetchShowsItAndEndsAsOpenInfoLink) {
  site.set("/version", "0.0.1");
  site.set("/info", "https://x.example/new");
  // Three failures and then a success, so the fourth request brings the link.
  site.fail("/info", 3);
  LobbyClient& c = addClient(3, "tester", "127.0.0.1:no-port");
  std::vector<double> times;
  int seen = 0;
  // Shared by the three waits below, which together cover the whole fetch, so no request goes
  // unrecorded between them.
  auto note = [&] {
    for (int r = site.requests("/info"); seen < r; ++seen) times.push_back(c.world.time().time);
  };
  // Short frames: a round trip on a loaded machine then takes little game time.
  const float dt = 1.0f / 240.0f;
  ASSERT_TRUE(until([&] {
    note();
    return site.requests("/info") == 2;
  }, dt));
  ASSERT_TRUE(until([&] {
    note();
    return c.infoLabel() == "failed to load";
  }, dt));
  ASSERT_TRUE(until([&] {
    note();
    return c.lobby().runningRoutines("InfoLinkRoutine") == 0;
  }, dt));
  note();
  EXPECT_EQ(site.requests("/info"), 4);
  // Like the version text's: the first retry at once, then 1 s, then 2 s, plus a round trip each.
  ASSERT_EQ(times.size(), 4u);
  const std::vector<double> waits = {0, 1, 2};
  for (std::size_t i = 0; i < waits.size(); ++i) {
    EXPECT_GE(times[i + 1] - times[i], waits[i]) << i;
    EXPECT_LT(times[i + 1] - times[i], waits[i] + 0.9) << i;
  }
  // Without a failure the same version ends with the label "Download", as in the outcomes table.
  // Here "failed to load" has replaced the waiting label in between, which leads to the other
  // wording, but the link works all the same.
  EXPECT_EQ(c.infoLabel(), "open info link") << "the label's length no longer says outdated";
  EXPECT_TRUE(c.lobby().InfoButton->interactable);
}

TEST_F(LobbyTest, OnlyFetchedLinksThatMayBeOpenedAreOffered) {
  site.set("/version", "0.0.1");
  struct Case {
    const char* link;
    const char* opened;  // null: the button stays non-interactable
  } cases[] = {
      {" https://x.example/new\r\n", "https://x.example/new"},
      {"http://x.example/new", nullptr},
      {"javascript:alert(1)", nullptr},
  };
  for (const Case& k : cases) {
    site.set("/info", k.link);
    LobbyClient& c = addClient(3, "tester", "127.0.0.1:no-port");
    // The routine count is also zero before the link fetch begins, so the version check must have
    // ended too.
    ASSERT_TRUE(until([&] { return c.lobby().runningRoutines("InfoLinkRoutine") == 0 && !c.lobby().VersionCheckRunning; }));
    EXPECT_EQ(c.lobby().InfoButton->interactable, k.opened != nullptr) << k.link;
    // Called even where the button is blocked: the handler itself must open nothing when no link
    // was accepted.
    c.in([&] { c.lobby().Get0(); });
    EXPECT_EQ(c.world.app().openedUrls(), k.opened ? std::vector<std::string>{k.opened} : std::vector<std::string>{})
        << k.link;
    clients.clear();
  }
  // The community button opens its link, a setting of the scene.
  LobbyClient& c = addClient(3, "tester", "127.0.0.1:no-port");
  // No text has to be fetched for this one, so the address is there without a step.
  c.in([&] { c.lobby().Get1(); });
  EXPECT_EQ(c.world.app().openedUrls(), std::vector<std::string>{setup.communityLink});
}

TEST(FetchedLink, WhatMayBeOpened) {
  const std::string longest = "https://x.example/" + std::string(kMaxLinkLength - 18, 'a');
  // The table accepts https for a named host, but http only for this machine: localhost, [::1] and
  // addresses starting with 127. A host that merely begins like a loopback address is refused, and
  // so is a user part before "@". Surrounding white space is trimmed, while a space or control
  // character inside refuses the link. The scheme may be in capitals and is returned as written.
  struct Case {
    std::string text;
    std::optional<std::string> link;
  } cases[] = {
      {"https://x.example/a?b=c#d", "https://x.example/a?b=c#d"},
      {"\t https://x.example/a \n", "https://x.example/a"},
      {"HTTPS://x.example/", "HTTPS://x.example/"},
      {"http://127.0.0.1:8080/page", "http://127.0.0.1:8080/page"},
      {"http://localhost/page", "http://localhost/page"},
      {"http://[::1]:80/", "http://[::1]:80/"},
      {"http://127.1.2.3/", "http://127.1.2.3/"},
      {"http://example.com/", std::nullopt},
      {"http://127.0.0.1.example.com/", std::nullopt},
      {"http://127.0.0.1@example.com/", std::nullopt},
      {"https://user@example.com/", std::nullopt},
      {"http://128.0.0.1/", std::nullopt},
      {"http://127.0.0.256/", std::nullopt},
      {"ftp://x.example/", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"x.example/page", std::nullopt},
      {"https://", std::nullopt},
      {"https://x.example/a b", std::nullopt},
      {"https://x.example/\x01", std::nullopt},
      {"", std::nullopt},
      {"000", std::nullopt},
      {longest, longest},
      {longest + "a", std::nullopt},
  };
  // The text is cut to 60 characters to keep the failure message of the longest links readable.
  for (const Case& k : cases) EXPECT_EQ(openableLink(k.text), k.link) << k.text.substr(0, 60);
}

}  // namespace
}  // namespace game::test

// The update check against a real HTTP server on loopback: the build-number text, the panel, and
// the download link.

#include "LobbyFixture.h"
#include "engine/core/Log.h"
#include "game/rooms/UpdateChecker.h"

namespace game::test {
namespace {

// White space around the number and one leading sign are accepted, and the digits are decimal, so
// "007" is 7. The whole text has to be a number within int: 2147483647 passes, while 2147483648
// gives no value instead of wrapping round.
TEST(BuildNumber, ParseTable) {
  struct Case {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"2", 2},          {"2\n", 2},          {" 2 ", 2},      {"\t+17\r\n", 17},  {"-5", -5},
      {"007", 7},        {"2147483647", 2147483647},           {"-2147483648", -2147483648},
      {"2147483648", std::nullopt},         {"-2147483649", std::nullopt},       {"2a", std::nullopt},
      {"", std::nullopt}, {"  ", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
      {"+-2", std::nullopt}, {"- 2", std::nullopt}, {"2 3", std::nullopt}, {"0x10", std::nullopt},
      {"2.0", std::nullopt}, {"\xef\xbb\xbf" "2", std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(parseBuildNumber(k.text), k.value) << '"' << k.text << '"';
}

// One world with an update checker whose addresses point at the test site.
struct Checker {
  // The scope is open only during construction, so a test that calls the checker later opens its
  // own. No step runs in here, which lets the addresses and the panel be set before the checker's
  // routines get going.
  explicit Checker(TextSite& site) {
    engine::WorldScope scope(world);
    panel = &world.createObject("UpdatePanel");
    // Hidden at first, so an active panel later means that the checker has shown it.
    panel->setActive(false);
    checker = &world.createObject("UpdateChecker").addComponent<UpdateChecker>();
    checker->BuildNumberAddress = site.url("/build");
    checker->DownloadAddress = site.url("/download");
    checker->UpdatePanel = panel;
  }
  bool until(const std::function<bool()>& done) { return engine::stepUntil(world, done, engine::pacedSteps()); }
  // Also true before a routine has started, so the waits below pair it with the number of requests
  // that the site has seen.
  bool settled() {
    return checker->runningRoutines("BuildNumberRoutine") == 0 && checker->runningRoutines("DownloadLinkRoutine") == 0;
  }
  engine::World world;
  // Both pointers refer to objects owned by world.
  engine::GameObject* panel;
  UpdateChecker* checker;
};

// This build counts as number 1: a served "1" shows nothing and "2" shows the panel. Lower numbers
// and texts that don't parse leave it hidden.
TEST(UpdateCheckerTest, ThePanelShowsForANewerBuildOnly) {
  TextSite site;
  struct Case {
    const char* remote;
    bool shown;
  } cases[] = {{"2", true},   {"2\n", true},  {" 2 ", true}, {"1", false},          {"0", false},
               {"-1", false}, {"2a", false},  {"", false},   {"2147483648", false}};
  for (const Case& k : cases) {
    site.set("/build", k.remote);
    engine::ScopedLogCapture log;
    // The site is shared by the cases and its count keeps growing, so a case waits for a request
    // beyond the earlier ones.
    const int before = site.requests("/build");
    Checker c(site);
    ASSERT_TRUE(c.until([&] { return c.settled() && site.requests("/build") > before; }));
    EXPECT_EQ(c.panel->activeSelf(), k.shown) << '"' << k.remote << '"';
    EXPECT_TRUE(log.lines().empty()) << "a text that is no number is ignored silently";
    EXPECT_EQ(c.world.app().openedUrls().size(), 0u);
  }
}

TEST(UpdateCheckerTest, AFailedFetchIsLoggedAndShowsNothing) {
  TextSite site;  // "/build" does not exist: 404
  engine::ScopedLogCapture log;
  Checker c(site);
  ASSERT_TRUE(c.until([&] { return site.requests("/build") > 0 && c.settled(); }));
  EXPECT_FALSE(c.panel->activeSelf());
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "Error at page: ")) << "the error text follows";
  // One more frame, in which an immediate second attempt would show up.
  c.world.step(0.02f);
  EXPECT_EQ(site.requests("/build"), 1) << "no retry";
  engine::WorldScope scope(c.world);
  // The checker stays registered after the failure.
  EXPECT_EQ(UpdateChecker::Instance(), c.checker);
}

TEST(UpdateCheckerTest, EachDownloadPressFetchesAndOpensTheLink) {
  TextSite site;
  site.set("/build", "1");
  site.set("/download", "https://dl.example/bleedout\n");
  Checker c(site);
  ASSERT_TRUE(c.until([&] { return site.requests("/build") > 0 && c.settled(); }));
  {
    engine::WorldScope scope(c.world);
    // Two presses without a step in between: each runs a fetch of its own, which makes two
    // requests and two opened links.
    c.checker->DownloadUpdate();
    c.checker->DownloadUpdate();
  }
  ASSERT_TRUE(c.until([&] { return c.world.app().openedUrls().size() == 2; }));
  EXPECT_EQ(site.requests("/download"), 2);
  EXPECT_EQ(c.world.app().openedUrls(), (std::vector<std::string>{"https://dl.example/bleedout",
                                                                 "https://dl.example/bleedout"}))
      << "opened without the line break";

  // A link that may not be opened is refused; a failed fetch is logged.
  site.set("/download", "http://dl.example/plain");
  engine::ScopedLogCapture log;
  {
    engine::WorldScope scope(c.world);
    c.checker->DownloadUpdate();
  }
  // A refused link leaves no trace in the opened list, so the wait goes by the third request and
  // the end of the routine.
  ASSERT_TRUE(c.until([&] { return site.requests("/download") == 3 && c.settled(); }));
  EXPECT_EQ(c.world.app().openedUrls().size(), 2u);
  // Nothing was set under this path, so the fetch fails.
  c.checker->DownloadAddress = site.url("/missing");
  {
    engine::WorldScope scope(c.world);
    c.checker->DownloadUpdate();
  }
  ASSERT_TRUE(c.until([&] { return site.requests("/missing") == 1 && c.settled(); }));
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "Error at page: "));
  // Still the two from the first presses: neither the refused link nor the failed fetch has added
  // one.
  EXPECT_EQ(c.world.app().openedUrls().size(), 2u);
}

}  // namespace
}  // namespace game::test

/*
 * Puts addresses through the application's URL opening, then checks its quit flag, GUIDs and
 * Base64. A table of addresses runs on one headless application, which lists what it opened; a
 * second test leaves headless mode and puts a script named xdg-open first on PATH to record its
 * arguments. Base64 is held against fixed text as well as round trips, so matching mistakes in
 * encoder and decoder cannot cancel out.
 */
#include "engine/core/Application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <thread>

#include "TempDir.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(Application, OpenUrlAcceptsOnlyPlainWebAddresses) {
  struct Case {
    std::string url;
    bool allowed;
  };
  // The scheme takes 8 characters, so 2040 more make an accepted address of 2048 and 2041 more
  // make a refused one of 2049.
  const Case cases[] = {
      {"https://example.com", true},
      {"http://example.com/path?q=1&r=2#frag", true},
      {"HTTPS://Example.COM:8443/", true},
      {"https://user@example.com/", true},
      {"http://[::1]:8080/x", true},
      {"https://example.com/$(id)`id`;id", true},  // harmless text when no shell is involved
      {"https://" + std::string(2048 - 8, 'a'), true},
      {"https://" + std::string(2048 - 7, 'a'), false},
      {"", false},
      {"example.com", false},
      {"ftp://example.com/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://:80/", false},
      {"https://exa mple.com/", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n", false},
      {"https://example.com/\x1b[2J", false},
      {"https://example.com/\t", false},
      {"https://exa<mple.com/", false},
      {"https://example.com:80x/", false},
      {"https://[::1/", false},
      {"https://example.com/é", false},
      {"-https://example.com", false},
  };
  Application app;
  ASSERT_TRUE(app.headless());
  std::vector<std::string> accepted;
  for (const Case& c : cases) {
    ScopedLogCapture log;
    EXPECT_EQ(app.openUrl(c.url), c.allowed) << c.url;
    EXPECT_EQ(log.contains(LogLevel::Error, "refused"), !c.allowed) << c.url;
    if (c.allowed) accepted.push_back(c.url);
  }
  EXPECT_EQ(app.openedUrls(), accepted);
}

TEST(Application, OpenUrlPassesTheUrlAsOneArgumentWithoutAShell) {
  test::TempDir dir;
  const fs::path record = dir.path() / "argv.txt";
  const fs::path opener = dir.path() / "xdg-open";
  // The script writes the argument count and the arguments to a .part file and then renames it, so
  // the polling loop finds either no record or a whole one.
  test::writeBytes(opener, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record.string() + ".part'\n"
                           "mv '" + record.string() + ".part' '" + record.string() + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  ::setenv("PATH", (dir.path().string() + ":" + savedPath).c_str(), 1);

  const std::string url = "https://example.com/$(touch%20pwned)';x=`id`";
  {
    Application app;
    app.setHeadless(false);
    EXPECT_TRUE(app.openUrl(url));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < giveUp) {
      app.reapChildren();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ::setenv("PATH", savedPath.c_str(), 1);
  // The leading 1 is the argument count: an address split or expanded on the way would change the
  // count or the text.
  EXPECT_EQ(test::readBytes(record), "1|" + url + "|");
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST(Application, QuitIsPerApplication) {
  Application a;
  Application b;
  a.quit();
  EXPECT_TRUE(a.quitRequested());
  EXPECT_FALSE(b.quitRequested());
}

TEST(Guid, SixteenRandomBytesWithRandomGuidMarks) {
  std::set<std::array<uint8_t, 16>> seen;
  for (int i = 0; i < 2000; ++i) {
    const auto guid = newGuid();
    EXPECT_EQ(guid[6] >> 4, 4);
    EXPECT_EQ(guid[8] >> 6, 2);
    seen.insert(guid);
  }
  // The set drops duplicates. The version and variant marks checked above leave 122 random bits,
  // so a repeat among 2000 is too unlikely to make this flaky.
  EXPECT_EQ(seen.size(), 2000u);
}

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, KnownVectorsRoundTrip) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
    EXPECT_EQ(base64Decode(encoded), bytesOf(plain)) << encoded;
  }
  std::vector<uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(255 - i));
  // 256 bytes make 85 groups of three and one byte over, so 86 groups of four characters: 344.
  EXPECT_EQ(base64Encode(all).size(), 344u);
  EXPECT_EQ(base64Decode(base64Encode(all)), all);
  // These bytes split into 62, 63 and 60, which reaches the symbols + and / that the text vectors
  // miss.
  EXPECT_EQ(base64Encode(std::vector<uint8_t>{0xfb, 0xff}), "+/8=");
}

TEST(Base64, RejectsMalformedText) {
  // Zh== and Zm9= have a valid length and padding but leave nonzero bits under it: h is 33, whose
  // low four bits must be zero, as they are in g, 32. Refusing them keeps one text per byte
  // string.
  for (const char* bad : {"Zg", "Zg=", "Zm9vY", "Z===", "====", "=Zg=", "Zg==Zg==", "Zm=v",
                          "Zm9v!A==", "Zh==", "Zm9=", " Zg=", "Zg==\n", "Zm9v-_8="}) {
    EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace engine

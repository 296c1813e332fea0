/*
 * Checks a key-value store, the file it keeps on disk and the choice of the folder that file lives
 * in. The file tests write through one store, open another on the same path and compare, so the
 * answer comes from disk and not from the first store's memory. Damage, failing writes and a
 * killed writer are produced for real, with spoiled bytes, resource limits, permissions and
 * SIGKILL. The log is part of the verdict: opening an intact profile must log nothing, while an
 * unreadable file or a lost write must log an error.
 */
#include "engine/core/Settings.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>

#include "TempDir.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Matches by prefix, so whatever follows ".broken-" does not matter: for profile.dat,
// "profile.dat.broken-1" counts and "profile.dat.tmp" does not. Only the file's own folder is
// searched, and the order of the result is unspecified.
std::vector<fs::path> brokenCopies(const fs::path& file) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".broken-")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// Both kinds of store obey the same key rules.
class SettingsRules : public ::testing::TestWithParam<bool> {
 protected:
  // The bool parameter picks the store, so one test body runs against both kinds.
  std::unique_ptr<Settings> open() {
    return GetParam() ? Settings::openFile(dir_.path() / "profile.dat") : Settings::inMemory();
  }
  // Outlives the store, which is a local of the test body, so the folder is removed only after the
  // store is gone.
  TempDir dir_;
};

TEST_P(SettingsRules, KeysHoldOneTypeAndAreCaseSensitive) {
  auto s = open();
  EXPECT_FALSE(s->hasKey("Score"));
  EXPECT_EQ(s->getInt("Score", 7), 7);
  EXPECT_EQ(s->getString("Score", "none"), "none");

  s->setInt("Score", 12);
  EXPECT_EQ(s->getInt("Score"), 12);
  // Reading a key as the wrong type gives the caller's fallback; the 12 is not converted to text.
  EXPECT_EQ(s->getString("Score", "fb"), "fb");
  EXPECT_FALSE(s->hasKey("score"));

  // Setting the other type replaces the old value instead of keeping one per type, so getInt falls
  // back to -1 afterwards.
  s->setString("Score", "twelve");
  EXPECT_EQ(s->getString("Score"), "twelve");
  EXPECT_EQ(s->getInt("Score", -1), -1);

  s->setInt("Other", 3);
  s->deleteKey("Score");
  // Deleting an absent key must do nothing, and must leave "Other" alone.
  s->deleteKey("missing");
  EXPECT_FALSE(s->hasKey("Score"));
  EXPECT_TRUE(s->hasKey("Other"));
  s->deleteAll();
  EXPECT_FALSE(s->hasKey("Other"));
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsRules, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "InMemory"; });

TEST(SettingsFile, RoundTripsAnyBytesAndReplacedTypes) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.dat";
  std::string allBytes;
  // 7 and 256 share no factor, so the pattern runs through all 256 byte values before it repeats,
  // and 64 KiB holds 256 such runs.
  for (int i = 0; i < 64 * 1024; ++i) allBytes += static_cast<char>(i * 7 % 256);
  // The explicit lengths 7 and 10 keep the embedded NUL bytes. Built from the bare literal, the
  // key would end at the first NUL and be just "nul".
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"", "empty key"},
      {"empty value", ""},
      {std::string("nul\0key", 7), std::string("nul\0value\0", 10)},
      {"ключ ✓", "värde 🎯"},
      {"big", allBytes},
  };
  const std::vector<std::pair<std::string, int>> ints = {
      {"min", INT_MIN}, {"max", INT_MAX}, {"minus one", -1}, {"zero", 0}};
  {
    // The inner scope destroys this store before the next one opens, so the values below can only
    // come from the file.
    auto s = Settings::openFile(file);
    for (const auto& [key, value] : strings) s->setString(key, value);
    for (const auto& [key, value] : ints) s->setInt(key, value);
    // Types are replaced in both directions and one key is deleted, so the file must carry the
    // last state of each key and not an earlier one.
    s->setInt("was string", 5);
    s->setString("was string", "now");
    s->setString("was int", "x");
    s->setInt("was int", 9);
    s->setInt("deleted", 1);
    s->deleteKey("deleted");
  }
  ScopedLogCapture log;
  auto s = Settings::openFile(file);
  // The fallbacks "missing" and 42 equal none of the stored values, so a lost key cannot pass for
  // a stored one, not even for the empty string or zero.
  for (const auto& [key, value] : strings) EXPECT_EQ(s->getString(key, "missing"), value) << key;
  for (const auto& [key, value] : ints) EXPECT_EQ(s->getInt(key, 42), value) << key;
  EXPECT_EQ(s->getString("was string"), "now");
  EXPECT_EQ(s->getInt("was string", -1), -1);
  EXPECT_EQ(s->getInt("was int"), 9);
  EXPECT_FALSE(s->hasKey("deleted"));
  EXPECT_TRUE(log.lines().empty());

  // The store is still alive when the file is opened again, so the deletion must have reached the
  // disk without waiting for the destructor.
  s->deleteAll();
  EXPECT_FALSE(Settings::openFile(file)->hasKey("max"));
}

// Rewrites a valid profile's version field and fixes up the checksum, so only the version is off.
std::string withVersion(std::string bytes, uint32_t version) {
  // The version sits in bytes 4 to 7, lowest byte first: version 2 becomes 02 00 00 00. The string
  // must hold at least these eight bytes plus the checksum.
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(version >> (8 * i));
  const auto body = reinterpret_cast<const Bytef*>(bytes.data());
  // The CRC covers everything before its own last four bytes, the version included, so it has to
  // be computed after the version is changed.
  const uLong crc = crc32(0, body, static_cast<uInt>(bytes.size() - 4));
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
  return bytes;
}

// Each case puts something unreadable at a fresh path and opens it. The store must come up empty,
// the old content must sit beside it under a ".broken-" name, and the path must be usable again.
TEST(SettingsFile, UnreadableFileIsMovedAsideAndStoreStartsEmpty) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const std::string& valid)> spoil;
    bool needsNonRoot = false;
  };
  const Case cases[] = {
      {"garbage", [](auto& f, auto&) { writeBytes(f, "not a profile at all, just text\n"); }},
      {"empty", [](auto& f, auto&) { writeBytes(f, ""); }},
      {"truncated", [](auto& f, auto& v) { writeBytes(f, v.substr(0, v.size() - 3)); }},
      {"bad checksum",
       [](auto& f, auto& v) {
         // Works on a copy, because the later cases need the valid bytes unchanged.
         std::string bytes = v;
         // Flips a single bit halfway through, so the length stays right and the content no longer
         // matches its checksum.
         bytes[bytes.size() / 2] ^= 0x20;
         writeBytes(f, bytes);
       }},
      {"bad magic",
       [](auto& f, auto& v) {
         std::string bytes = v;
         bytes[0] = 'X';
         writeBytes(f, bytes);
       }},
      {"newer version", [](auto& f, auto& v) { writeBytes(f, withVersion(v, 2)); }},
      {"directory", [](auto& f, auto&) { fs::create_directory(f); }},
      {"no read permission",
       [](auto& f, auto& v) {
         writeBytes(f, v);
         fs::permissions(f, fs::perms::none);
       },
       true},
  };
  // The valid bytes come from the store itself, so the cases follow the format it really writes.
  std::string valid;
  {
    TempDir dir;
    auto s = Settings::openFile(dir.path() / "p");
    s->setString("name", "player one");
    s->setInt("level", 3);
    valid = readBytes(dir.path() / "p");
  }
  // Writing version 1 over version 1 must change nothing, which proves the helper's offsets, byte
  // order and checksum range. Otherwise the "newer version" case could be refused for a bad
  // checksum and prove nothing about versions.
  ASSERT_EQ(withVersion(valid, 1), valid) << "test helper disagrees with the file's checksum";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && ::geteuid() == 0) continue;  // root reads any file
    TempDir dir;
    const fs::path file = dir.path() / "profile.dat";
    c.spoil(file, valid);
    const bool wasDirectory = fs::is_directory(file);
    const std::string spoiled = wasDirectory ? "" : readBytes(file);

    ScopedLogCapture log;
    auto s = Settings::openFile(file);
    EXPECT_TRUE(log.contains(LogLevel::Error, "unreadable"));
    EXPECT_FALSE(s->hasKey("name"));
    const auto aside = brokenCopies(file);
    // Has to stop the test on failure, since the lines below use aside[0].
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::is_directory(aside[0]), wasDirectory);
    fs::permissions(aside[0], fs::perms::owner_all, fs::perm_options::add);
    if (!wasDirectory) {
      EXPECT_EQ(readBytes(aside[0]), spoiled);
    }

    s->setInt("fresh", 1);
    // Drops the error from the first open, so the last check covers only the reopening of the new
    // file.
    log.clear();
    EXPECT_EQ(Settings::openFile(file)->getInt("fresh"), 1);
    EXPECT_TRUE(log.lines().empty());
  }
}

// When a write fails, the new value must live on in memory while the file keeps its old bytes and
// no temporary file stays behind.
TEST(SettingsFile, FailingWriteKeepsMemoryAndOldFile) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.dat";
  auto s = Settings::openFile(file);
  s->setString("name", "old");
  const std::string before = readBytes(file);

  struct Case {
    const char* name;
    std::function<void()> fail;
    std::function<void()> restore;
    bool needsNonRoot = false;
  };
  // Read before anything is lowered, because the restore step puts back exactly these values.
  rlimit limits{};
  ::getrlimit(RLIMIT_FSIZE, &limits);
  const Case cases[] = {
      {"disk full",  // the file-size limit stops writes the way a full disk does, even for root
       [&] {
         ::signal(SIGXFSZ, SIG_IGN);
         // SIGXFSZ is ignored first because its default action would end the test process;
         // ignored, the write past the limit just returns an error.
         rlimit small = limits;
         // Only the soft limit drops. An unprivileged process may raise it again up to the hard
         // limit, which makes the restore possible.
         small.rlim_cur = 64;
         ::setrlimit(RLIMIT_FSIZE, &small);
       },
       [&] {
         ::setrlimit(RLIMIT_FSIZE, &limits);
         ::signal(SIGXFSZ, SIG_DFL);
       }},
      {"read-only directory", [&] { fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec); },
       [&] { fs::permissions(dir.path(), fs::perms::owner_all); }, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && ::geteuid() == 0) continue;  // root writes into read-only folders
    // Over 4096 bytes, far past the 64-byte limit, and different in each round, so a value left in
    // memory by the round before cannot satisfy the check.
    const std::string value = "new value " + std::to_string(++round) + std::string(4096, '.');
    ScopedLogCapture log;
    c.fail();
    s->setString("name", value);
    // Comes before the checks because the file-size limit holds for the whole process and would
    // also hit files the test output goes to.
    c.restore();
    EXPECT_TRUE(log.contains(LogLevel::Error, "not saved"));
    EXPECT_EQ(s->getString("name"), value);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_EQ(Settings::openFile(file)->getString("name"), "old");
  }

  // A profile path below a regular file can never be written.
  writeBytes(dir.path() / "plain", "x");
  ScopedLogCapture log;
  auto blocked = Settings::openFile(dir.path() / "plain" / "profile.dat");
  blocked->setInt("k", 4);
  EXPECT_TRUE(log.contains(LogLevel::Error, "not saved"));
  EXPECT_EQ(blocked->getInt("k"), 4);
  EXPECT_EQ(readBytes(dir.path() / "plain"), "x");
}

// Waits (up to a generous bound) until `count` bytes have come through the pipe.
bool readBytesFrom(int fd, int count) {
  // Each read asks for no more than is still missing, so further bytes stay in the pipe. The ten
  // seconds apply to each wait, not to the whole call; a timeout, an error or a closed pipe gives
  // false.
  for (int got = 0; got < count;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10'000) <= 0) return false;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(count - got)));
    if (n <= 0) return false;
    got += static_cast<int>(n);
  }
  return true;
}

// The child rewrites one self-describing value as fast as it can until it is killed, and tells
// the parent through a pipe of each write it has finished.
std::string payload(int generation) {
  // Generation 3 gives "3:" and then 100 + 111 = 211 times 'd'. Length and letter follow from the
  // number, so the whole value can be rebuilt from its prefix, and a mix of two generations shows.
  return std::to_string(generation) + ":" +
         std::string(100 + generation * 37 % 20000, static_cast<char>('a' + generation % 26));
}

TEST(SettingsFile, KillDuringWriteLeavesOldOrNewProfile) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.dat";
  Settings::openFile(file)->setString("name", "survivor");
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int lastGeneration = -1;
  int kills = 0;
  for (int iteration = 0; iteration < 200; ++iteration) {
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block: it loops until killed or ends through _exit, which skips
    // destructors, so it cannot remove the folder it shares with the parent.
    if (child == 0) {
      ::close(done[0]);
      log::setEnabled(false);
      auto s = Settings::openFile(file);
      // Continues after the last generation found on disk, so the numbers never go back from one
      // child to the next.
      for (int g = lastGeneration + 1;; ++g) {
        s->setString("payload", payload(g));
        const char finished = 1;
        if (::write(done[1], &finished, 1) != 1) ::_exit(1);
      }
    }
    ::close(done[1]);
    // Every fourth child first finishes a write, so the profile moves on however slow the
    // disk; the kill then falls at a random moment of the writes that follow.
    if (iteration % 4 == 0) {
      ASSERT_TRUE(readBytesFrom(done[0], 1)) << "the writer never finished a write";
    }
    ::usleep(static_cast<useconds_t>(delayUs(rng)));
    ::kill(child, SIGKILL);
    ::close(done[0]);
    int status = 0;
    // Once this returns the child is dead, so nothing writes to the profile while the parent reads
    // it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    kills += WIFSIGNALED(status) ? 1 : 0;

    ScopedLogCapture log;
    auto s = Settings::openFile(file);
    ASSERT_TRUE(log.lines().empty()) << "iteration " << iteration << ": " << log.lines()[0].message;
    ASSERT_EQ(s->getString("name"), "survivor");
    // A profile without a payload is accepted only as long as none has been seen; later it would
    // mean lost data.
    if (!s->hasKey("payload")) {
      ASSERT_EQ(lastGeneration, -1);
      continue;
    }
    const std::string value = s->getString("payload");
    const int generation = std::stoi(value.substr(0, value.find(':')));
    ASSERT_EQ(value, payload(generation));
    // Equal is fine: a child killed before it completes a write leaves the previous payload in
    // place.
    ASSERT_GE(generation, lastGeneration);
    lastGeneration = generation;
  }
  // Every child must have died by the signal; one that left through _exit would lower the count.
  EXPECT_EQ(kills, 200);
  EXPECT_GT(lastGeneration, 0);
  EXPECT_TRUE(brokenCopies(file).empty());
}

TEST(DataDir, CommandLineThenEnvironmentThenXdgThenHome) {
  struct Case {
    std::optional<std::string> cli;
    const char* dataDir;
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  // The rows take away the strongest source in turn. An empty data dir and a relative XDG path
  // count as not set, so the next source decides.
  const Case cases[] = {
      {"/cli", "/env", "/xdg", "/home/u", "/cli"},
      {std::nullopt, "/env", "/xdg", "/home/u", "/env"},
      {std::nullopt, "", "/xdg", "/home/u", "/xdg/bleedout"},
      {std::nullopt, nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/bleedout"},
      {std::nullopt, nullptr, nullptr, "/home/u", "/home/u/.local/share/bleedout"},
  };
  const auto saved = [](const char* name) -> std::optional<std::string> {
    // The value is copied at once, because a later setenv may invalidate the pointer from getenv.
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const char* names[] = {"BLEEDOUT_DATA_DIR", "XDG_DATA_HOME", "HOME"};
  std::optional<std::string> before[3];
  for (int i = 0; i < 3; ++i) before[i] = saved(names[i]);
  const auto set = [](const char* name, const char* value) {
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  };
  for (const Case& c : cases) {
    set(names[0], c.dataDir);
    set(names[1], c.xdg);
    set(names[2], c.home);
    EXPECT_EQ(resolveDataDir(c.cli), c.expected);
  }
  // Variables that were unset before are unset again rather than left empty.
  for (int i = 0; i < 3; ++i) set(names[i], before[i] ? before[i]->c_str() : nullptr);
}

TEST(DataDir, EachClientOfAProcessGetsItsOwnProfile) {
  TempDir dir;
  EXPECT_EQ(profileFile(dir.path()), dir.path() / "profile.dat");
  // With a client number the profile gets a folder of its own, and profileFile must create it: the
  // check below looks before any store is opened.
  const fs::path second = profileFile(dir.path() / "several", 1);
  EXPECT_EQ(second, dir.path() / "several" / "client-1" / "profile.dat");
  EXPECT_TRUE(fs::is_directory(second.parent_path()));
  Settings::openFile(profileFile(dir.path() / "several", 0))->setInt("who", 0);
  Settings::openFile(second)->setInt("who", 1);
  EXPECT_EQ(Settings::openFile(second)->getInt("who"), 1);
}

}  // namespace
}  // namespace engine

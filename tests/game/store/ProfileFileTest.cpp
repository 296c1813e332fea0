// A profile file that cannot be read, or a data directory that cannot be written: the game
// starts with an empty profile and says so in the log, plays its match and leaves, and never
// destroys a file it found.

#include <sys/stat.h>

#include <functional>

#include "tests/game/store/StoreFixture.h"

namespace game::test {
namespace {

using engine::test::readBytes;
using engine::test::writeBytes;

// A sound profile of a level 7 player.
std::string goodProfile(const fs::path& scratch) {
  {
    auto s = engine::Settings::openFile(scratch);
    s->setString(keys::kNickname, "Keeper");
    s->setInt(keys::kLevel, 7);
  }
  return readBytes(scratch);
}

struct Fault {
  const char* name;
  // Spoils the data directory; returns the directory the game is given.
  std::function<fs::path(const fs::path& root, const std::string& good)> spoil;
  const char* logged;     // in an error line of the log; null: no error line
  bool starts_empty;      // the game plays without the stored profile
};

void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

fs::path profileIn(const fs::path& root, const std::string& bytes) {
  writeBytes(root / "profile.dat", bytes);
  return root;
}

const Fault kFaults[] = {
    {"Garbage", [](auto& r, auto&) { return profileIn(r, "lvl=7\nn=Keeper\n"); }, "unreadable", true},
    {"Empty", [](auto& r, auto&) { return profileIn(r, ""); }, "unreadable", true},
    {"Truncated", [](auto& r, auto& g) { return profileIn(r, g.substr(0, g.size() / 2)); }, "unreadable", true},
    {"FlippedByte",
     [](auto& r, auto& g) {
       std::string bytes = g;
       bytes[bytes.size() / 2] ^= 0x01;
       return profileIn(r, bytes);
     },
     "unreadable", true},
    {"TrailingBytes", [](auto& r, auto& g) { return profileIn(r, g + "x"); }, "unreadable", true},
    {"ProfileIsADirectory",
     [](auto& r, auto&) {
       fs::create_directory(r / "profile.dat");
       writeBytes(r / "profile.dat" / "inside", "kept");
       return r;
     },
     "unreadable", true},
    {"ProfileIsAPipe",
     [](auto& r, auto&) {
       ::mkfifo((r / "profile.dat").c_str(), 0600);
       return r;
     },
     "unreadable", true},
    // Nothing can ever be written below a plain file.
    {"DataDirIsAFile",
     [](auto& r, auto&) {
       writeBytes(r / "data", "a plain file");
       return r / "data";
     },
     "cannot create data directory", true},
    // Links at the temporary name (a player's, or a stale file's second name): writing through
    // them would change another file.
    {"TemporaryIsASymlink",
     [](auto& r, auto& g) {
       writeBytes(r / "victim", "precious");
       fs::create_symlink(r / "victim", r / "profile.dat.tmp");
       return profileIn(r, g);
     },
     nullptr, false},
    {"TemporaryIsAHardLink",
     [](auto& r, auto& g) {
       writeBytes(r / "victim", "precious");
       fs::create_hard_link(r / "victim", r / "profile.dat.tmp");
       return profileIn(r, g);
     },
     nullptr, false},
    // A folder in the way of the temporary file: the profile is read, but not saved.
    {"TemporaryIsADirectory",
     [](auto& r, auto& g) {
       fs::create_directory(r / "profile.dat.tmp");
       return profileIn(r, g);
     },
     "not saved", false},
};

class ProfileFile : public StoreTest, public ::testing::WithParamInterface<Fault> {};

// Every regular file under `root` (not through links), with its bytes.
std::map<fs::path, std::string> filesUnder(const fs::path& root) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_symlink() && entry.is_regular_file()) files[fs::relative(entry.path(), root)] = readBytes(entry.path());
  return files;
}

TEST_P(ProfileFile, TheGameStartsEmptyPlaysAndKeepsWhatItFound) {
  const Fault& fault = GetParam();
  const fs::path root = dir_.path() / "root";
  fs::create_directory(root);
  const std::string good = goodProfile(dir_.path() / "scratch.dat");
  const fs::path dataDir = fault.spoil(root, good);
  const auto found = filesUnder(root);

  engine::ScopedLogCapture log;
  const fs::path file = engine::profileFile(dataDir);
  ASSERT_NO_FATAL_FAILURE(startMatch(engine::Settings::openFile(file)));
  play(3);
  const std::string name = player_->net.nickname();
  EXPECT_TRUE(std::regex_match(name, std::regex(fault.starts_empty ? R"(\[0\] Drab\d{4})" : R"(\[7\] Keeper)")))
      << name;
  expectSaneName(name);
  ASSERT_NO_FATAL_FAILURE(leaveMatch());
  player_.reset();
  EXPECT_TRUE(fault.logged ? log.contains(engine::LogLevel::Error, fault.logged)
                           : !log.contains(engine::LogLevel::Error, ""));

  // What was there is still there, byte for byte, under its own name or kept aside; a sound
  // profile may only have gained the game's own writes.
  const auto now = filesUnder(root);
  const bool hadGood = found.count("profile.dat") != 0 && found.at("profile.dat") == good;
  for (const auto& [path, bytes] : found) {
    if (hadGood && path == "profile.dat") continue;
    // Kept under its name, or aside, or (for a second link to one file) under its other name.
    bool kept = false;
    for (const auto& [other, otherBytes] : now)
      kept = kept || (otherBytes == bytes && (other == path || other.string().starts_with("profile.dat.broken-") ||
                                              (found.count(other) != 0 && found.at(other) == bytes)));
    EXPECT_TRUE(kept) << path << " was lost";
  }
  if (fs::is_regular_file(file)) {
    log.clear();
    auto after = engine::Settings::openFile(file);
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].message;
    if (hadGood) {
      EXPECT_EQ(after->getString(keys::kNickname), "Keeper");
      EXPECT_EQ(after->getInt(keys::kLevel), 7);
    } else {
      EXPECT_EQ(after->getInt(keys::kMatchPoints, -1), 0) << "the new profile holds the points";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ProfileFile, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::test

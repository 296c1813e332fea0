// Whatever a player or another build left under the keys the game reads, the game starts, plays
// a match and leaves without fault; others see a sound name and a skin from the table; and the
// game writes back only the match points (and the nickname field's clean text when the player
// confirms it), leaving every other stored value as it found it.

#include <climits>
#include <optional>
#include <variant>

#include "tests/game/store/StoreFixture.h"

namespace game::test {
namespace {

using Stored = std::variant<int, std::string>;

struct Row {
  const char* name;
  std::vector<std::pair<std::string, Stored>> profile;
  const char* nickname;           // a pattern for the network nickname
  int skin;                       // the skin worn: 0 the template's look, i Skins[i - 1]
  const char* field = nullptr;    // the nickname field's text, when the row checks it
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::string many(char c, std::size_t n) { return std::string(n, c); }

const Row kRows[] = {
    {"Sound", {{"n", "Sniper"}, {"lvl", 7}, {"sk", 3}, {"Nickname", "Sniper"}}, R"(\[7\] Sniper)", 3, "Sniper"},
    // Another build's types: a key holding the other kind of value is as good as missing.
    {"WrongTypes",
     {{"n", "Typed"}, {"lvl", "7"}, {"sk", "3"}, {"Nickname", 5}, {"pp", "lots"}}, R"(\[0\] Typed)", 0, ""},
    {"NicknameNotText", {{"n", 42}, {"lvl", 3}}, R"(\[3\] Drab\d{4})", 0},
    // Numbers written as text, as a float would come out.
    {"NumbersAsText", {{"n", "Float"}, {"lvl", "1.5e9"}, {"sk", "nan"}, {"pp", "inf"}}, R"(\[0\] Float)", 0},
    {"LowestIntegers", {{"n", "Low"}, {"lvl", INT_MIN}, {"sk", INT_MIN}, {"pp", INT_MIN}}, R"(\[0\] Low)", 0},
    {"Negative", {{"n", "Neg"}, {"lvl", -1}, {"sk", -1}, {"pp", -5}}, R"(\[0\] Neg)", 0},
    {"HighestIntegers", {{"n", "High"}, {"lvl", INT_MAX}, {"sk", INT_MAX}, {"pp", INT_MAX}},
     R"(\[2147483647\] High)", 0},
    {"JustPastTheSkins", {{"n", "Edge"}, {"lvl", 123}, {"sk", 16}}, R"(\[123\] Edge)", 0},
    {"LastSkinAndVeteran", {{"n", "Vet"}, {"lvl", 124}, {"sk", 15}}, R"(\[124\] Vet)", 15},
    {"FirstSkin", {{"n", "First"}, {"lvl", 1}, {"sk", 1}}, R"(\[1\] First)", 1},
    // An empty stored nickname is used as it is.
    {"Empty", {{"n", ""}, {"lvl", 0}, {"sk", 0}, {"Nickname", ""}}, R"(\[0\] )", 0, ""},
    {"BrokenUtf8",
     {{"n", "\xff\xfe" "ab\xc3"}, {"lvl", 1}, {"Nickname", "\xff\x01ok\xc3"}},
     "\\[1\\] \xEF\xBF\xBD\xEF\xBF\xBD" "ab\xEF\xBF\xBD", 0, "ok"},
    {"LoneSurrogate", {{"n", "\xed\xa0\x80x"}, {"lvl", 1}}, "\\[1\\] \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx", 0},
    // Control characters would reach every other client's name tag and chat.
    {"ControlCharacters", {{"n", "Tab\tName"}, {"lvl", 2}, {"Nickname", "a\nb\x1b[31m"}}, R"(\[2\] Drab\d{4})", 0,
     "ab[31m"},
    {"Nul", {{"n", std::string("Nul\0Name", 8)}, {"lvl", 2}}, R"(\[2\] Drab\d{4})", 0},
    {"Delete", {{"n", "Del\x7f"}, {"lvl", 2}}, R"(\[2\] Drab\d{4})", 0},
    {"C1Controls", {{"n", "Esc\xc2\x9b" "31m"}, {"lvl", 2}, {"Nickname", "x\xc2\x85y"}}, R"(\[2\] Drab\d{4})", 0,
     "xy"},
    {"NextLine", {{"n", "Two\xc2\x85Lines"}, {"lvl", 2}}, R"(\[2\] Drab\d{4})", 0},
    {"LastBeforeC1AndFirstAfter", {{"n", "\x7e\xc2\xa0\xc2\xbf"}, {"lvl", 2}}, "\\[2\\] ~\xc2\xa0\xc2\xbf", 0},
    {"Huge",
     {{"n", many('A', 1 << 20)}, {"lvl", 9}, {"Nickname", many('B', 1 << 20)}},
     R"(\[9\] A{16})", 0, "BBBBBBBBBBBBBBBB"},
    {"HugeWithLongestLevel", {{"n", many('A', 1000)}, {"lvl", INT_MAX}}, R"(\[2147483647\] A{16})", 0},
    // Keys the match does not read stay as they were, whatever they hold.
    {"UnreadKeys",
     {{"n", "Keeper"}, {"lvl", 4}, {"", "empty key"}, {"id", 17}, {"exp", INT_MIN}, {"token", "x"}, {"shard", -1},
      {"sK", 3}, {"Username", "\xff"}, {"UserID", INT_MAX}},
     R"(\[4\] Keeper)", 0},
};

class StoredValues : public StoreTest, public ::testing::WithParamInterface<Row> {};

TEST_P(StoredValues, PlayAMatchAndLeaveTheRestAsFound) {
  const Row& row = GetParam();
  const fs::path file = dir_.path() / "profile.dat";
  {
    auto setup = engine::Settings::openFile(file);
    for (const auto& [key, value] : row.profile) {
      if (const int* i = std::get_if<int>(&value))
        setup->setInt(key, *i);
      else
        setup->setString(key, std::get<std::string>(value));
    }
  }

  std::string field;
  ASSERT_NO_FATAL_FAILURE(startMatch(engine::Settings::openFile(file), &field));
  if (row.field) {
    EXPECT_EQ(field, row.field);
  }
  play(3);
  EXPECT_TRUE(player_->inMatch()) << "the match goes on";

  const std::string name = player_->net.nickname();
  EXPECT_TRUE(std::regex_match(name, std::regex(row.nickname))) << name;
  expectSaneName(name);
  EXPECT_EQ(seenNameTag(), name) << "the watcher's tag shows the name the player has";
  if (row.skin != 0) {
    EXPECT_TRUE(until([&] { return seenSkin() == row.skin; })) << seenSkin();
  }
  EXPECT_EQ(seenSkin(), row.skin);
  EXPECT_EQ(ownSkin(), row.skin);

  ASSERT_NO_FATAL_FAILURE(leaveMatch());
  // Back in the menu, the field saves what it shows: clean text in place of what was stored.
  if (row.field) {
    EXPECT_EQ(player_->shownNickname(), row.field);
    player_->confirmNicknameField();
  }
  player_.reset();

  // The file reads back cleanly: the match points as an integer, the rest untouched.
  engine::ScopedLogCapture log;
  auto after = engine::Settings::openFile(file);
  EXPECT_TRUE(log.lines().empty()) << log.lines()[0].message;
  EXPECT_EQ(after->getInt(keys::kMatchPoints, -1), 0) << "no damage dealt";
  for (const auto& [key, value] : row.profile) {
    SCOPED_TRACE(key);
    if (key == keys::kMatchPoints) continue;
    if (key == keys::kNicknameField && row.field) {
      EXPECT_EQ(after->getString(key, "?"), row.field);
      continue;
    }
    ASSERT_TRUE(after->hasKey(key));
    if (const int* i = std::get_if<int>(&value)) {
      EXPECT_EQ(after->getInt(key, *i == 1 ? 2 : 1), *i);
    } else {
      const std::string& text = std::get<std::string>(value);
      EXPECT_EQ(after->getString(key, text + "?"), text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, StoredValues, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::test

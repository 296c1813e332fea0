// Which typed messages the chat sends, and how received lines are cut.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/rooms/ChatText.h"

namespace game {
namespace {

struct SendCase {
  const char* what;
  std::string text;
  std::optional<std::string> last;
  SendCheck expected;
};

TEST(ChatText, SendRules) {
  const std::string eleven = "hello there";
  const SendCase cases[] = {
      {"exactly 70 characters", std::string(70, 'a'), std::nullopt, SendCheck::Send},
      {"71 characters", std::string(71, 'a'), std::nullopt, SendCheck::TooLong},
      {"5 characters repeated", "hello", std::string("hello"), SendCheck::Send},
      {"6 characters repeated", "hello!", std::string("hello!"), SendCheck::Send},
      {"7 characters repeated", "hello!!", std::string("hello!!"), SendCheck::Repeat},
      {"11 characters repeated", eleven, eleven, SendCheck::Repeat},
      {"one letter changed in case", "Hello there", eleven, SendCheck::Send},
      {"empty", "", std::nullopt, SendCheck::Blank},
      {"spaces only", "     ", std::nullopt, SendCheck::Blank},
      {"tabs, new lines and wide spaces", "\t\n\xE3\x80\x80\xC2\xA0", std::nullopt, SendCheck::Blank},
      {"leading spaces count towards the limit", std::string(5, ' ') + std::string(66, 'a'), std::nullopt,
       SendCheck::TooLong},
      {"leading spaces within the limit", "   hi", std::nullopt, SendCheck::Send},
      {"leading spaces make it a different message", " " + eleven, eleven, SendCheck::Send},
      // A character outside the basic plane counts two units, as in the input field.
      {"35 emoji are 70 units", [] { std::string s; for (int i = 0; i < 35; ++i) s += "\xF0\x9F\x98\x80"; return s; }(),
       std::nullopt, SendCheck::Send},
      {"36 emoji are 72 units", [] { std::string s; for (int i = 0; i < 36; ++i) s += "\xF0\x9F\x98\x80"; return s; }(),
       std::nullopt, SendCheck::TooLong},
      {"70 accented letters are 70 units", [] { std::string s; for (int i = 0; i < 70; ++i) s += "\xC3\xA9"; return s; }(),
       std::nullopt, SendCheck::Send},
  };
  for (const SendCase& c : cases) EXPECT_EQ(checkMessage(c.text, c.last), c.expected) << c.what;
}

TEST(ChatText, Utf16Length) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("\xC3\xA9\xE2\x82\xAC"), 2u);  // é €
  EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);      // one emoji, a surrogate pair
  EXPECT_EQ(utf16Length("\xFF\xFE"), 2u);              // invalid bytes count one each
}

TEST(ChatText, ReceivedLinesAreCutAfter128UnitsNeverInsideACharacter) {
  EXPECT_EQ(cleanLine(std::string(200, 'x')), std::string(128, 'x'));
  EXPECT_EQ(cleanLine("short line"), "short line");

  // 127 letters then an emoji: the emoji would end at unit 129, so it is dropped whole.
  const std::string emoji = "\xF0\x9F\x98\x80";
  EXPECT_EQ(cleanLine(std::string(127, 'x') + emoji + "tail"), std::string(127, 'x'));
  EXPECT_EQ(cleanLine(std::string(126, 'x') + emoji + "tail"), std::string(126, 'x') + emoji);

  // Invalid or cut sequences become U+FFFD, so the line is always valid UTF-8.
  EXPECT_EQ(cleanLine("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(cleanLine("a\xF0\x9F"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(cleanLine("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a lone surrogate
  EXPECT_EQ(cleanLine("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // an overlong slash
  EXPECT_EQ(utf16Length(cleanLine(std::string(1000, '\xFF'))), kMaxLineLength);
}

}  // namespace
}  // namespace game

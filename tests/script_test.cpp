// Reading key scripts: every key token, the recording header, and each way a script is bad.
#include "formats/script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/keyboard/scan_codes.h"

namespace ringhunt {
namespace {

TEST(Script, KeyTokensGiveTheirKeyStrings) {
  struct Case {
    const char* token;
    KeyDown key;
  };
  // Several spellings can mean one key: ctrl-a and byte:1 both give byte 1. Numbers may have
  // leading zeros, so byte:0255 is 255.
  const Case cases[] = {
      {"6", KeyDown::of(KeyString::byte('6'))},
      {"#", KeyDown::of(KeyString::byte('#'))},
      {"~", KeyDown::of(KeyString::byte('~'))},
      {"!", KeyDown::of(KeyString::byte('!'))},
      {"space", KeyDown::of(KeyString::byte(32))},
      {"esc", KeyDown::of(KeyString::byte(27))},
      {"enter", KeyDown::of(KeyString::byte(13))},
      {"tab", KeyDown::of(KeyString::byte(9))},
      {"backspace", KeyDown::of(KeyString::byte(8))},
      {"ctrl-a", KeyDown::of(KeyString::byte(1))},
      {"ctrl-c", KeyDown::of(KeyString::byte(3))},
      {"ctrl-z", KeyDown::of(KeyString::byte(26))},
      {"byte:1", KeyDown::of(KeyString::byte(1))},
      {"byte:0255", KeyDown::of(KeyString::byte(255))},
      {"ext:75", KeyDown::of(KeyString::extended(scan_code::kLeft))},
      {"dead", KeyDown::dead()},
      {"mod", KeyDown::modifier()},
  };
  for (const Case& c : cases) {
    const auto parsed = parseKeyToken(c.token);
    ASSERT_TRUE(parsed) << c.token;
    EXPECT_EQ(*parsed, c.key) << c.token;
    // The keys are compared, not the spellings, so keyToken is free to choose either name for a
    // key that has two.
    EXPECT_EQ(parseKeyToken(keyToken(*parsed)), parsed) << c.token;  // round trip
  }
  // Names and control letters must be in lower case, and a byte runs from 1 to 255. Neither a sign
  // nor an empty number is accepted.
  for (const char* bad : {"", "Esc", "SPACE", "byte:0", "byte:256", "ext:0", "ext:", "ext:-1",
                          "ctrl-", "ctrl-A", "ctrl-1", "ab", "byte:+5", "f1", "\x7f"}) {
    EXPECT_FALSE(parseKeyToken(bad)) << bad;
  }
}

TEST(Script, EventsCommentsBlanksAndHeader) {
  const auto parsed = parseScript(
      "# ringhunt recording, start tick 1234, made by hand\r\n"
      "\n"
      "   \t\n"
      "  # a comment with \x01 and \xff bytes\n"
      "0 space\n"
      "\t0005\tesc \r\n"
      "5 6");
  ASSERT_TRUE(std::holds_alternative<Script>(parsed));
  const Script& script = std::get<Script>(parsed);
  EXPECT_EQ(script.startTick, 1234u);
  // Three of the seven lines are events. They mix tabs, blanks, leading zeros and both line
  // endings, and the last has no line feed. Comments may hold bytes that an event line may not.
  ASSERT_EQ(script.events.size(), 3u);
  EXPECT_EQ(script.events[0].tick, 0u);
  EXPECT_EQ(script.events[1].tick, 5u);
  EXPECT_EQ(script.events[1].key, KeyDown::of(KeyString::byte(27)));
  EXPECT_EQ(script.events[2].key, KeyDown::of(KeyString::byte('6')));
}

TEST(Script, HeaderCountsOnlyOnTheFirstLineAndInItsExactForm) {
  struct Case {
    const char* text;
    // No value means that the script has no header, which is different from a header with start
    // tick 0.
    std::optional<std::uint32_t> startTick;
  };
  // A comma may follow the number directly, with any text after it. On the second line or after a
  // blank, the same words are an ordinary comment, so even "7x" passes there; as the first line it
  // would be refused.
  for (const Case& c : {Case{"# ringhunt recording, start tick 1573039\n", 1573039u},
                        Case{"# ringhunt recording, start tick 7", 7u},
                        Case{"# ringhunt recording, start tick 7,version 1\r\n", 7u},
                        Case{"\n# ringhunt recording, start tick 7x\n", std::nullopt},
                        Case{"  # ringhunt recording, start tick 7\n", std::nullopt},
                        Case{"#ringhunt recording, start tick 7\n", std::nullopt},
                        Case{"# ringhunt recording, start tic 7\n", std::nullopt}}) {
    const auto parsed = parseScript(c.text);
    ASSERT_TRUE(std::holds_alternative<Script>(parsed)) << c.text;
    EXPECT_EQ(std::get<Script>(parsed).startTick, c.startTick) << c.text;
  }
}

TEST(Script, BadScriptsNameTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  };
  // The limits are tried one step over: 2147483648 for a tick and 1573040 for the start tick. In
  // "1 6\r\r\n" one carriage return belongs to the line's end and the other is a stray control
  // character. The second line is blamed when ticks go backwards, not the line it is compared
  // with.
  const Case cases[] = {
      {"0 6\n1 sapce\n", 2, "unknown key"},
      {"5 6\n4 6\n", 2, "comes after"},
      {"x 6\n", 1, "not decimal"},
      {"-1 6\n", 1, "not decimal"},
      {"+1 6\n", 1, "not decimal"},
      {"2147483648 6\n", 1, "not decimal"},
      {"99999999999999999999999 6\n", 1, "not decimal"},
      {"6\n", 1, "two fields"},
      {"1 6 7\n", 1, "exactly two fields"},
      {"1 6\r\r\n", 1, "control character"},
      {"1 6\rx\n", 1, "control character"},
      {"1 \xc3\xa9\n", 1, "byte above 126"},
      {"1 6\x7f\n", 1, "byte above 126"},
      {"# ringhunt recording, start tick 1573040\n", 1, "start tick"},
      {"# ringhunt recording, start tick 99999999999999999999\n", 1, "start tick"},
      // A header with junk after its number would otherwise replay from tick 0.
      {"# ringhunt recording, start tick 1573039x\n0 6\n", 1, "begins as the recording header"},
      {"# ringhunt recording, start tick 7 , version 1\n", 1, "begins as the recording header"},
      {"# ringhunt recording, start tick -7\n", 1, "begins as the recording header"},
      {"# ringhunt recording, start tick \n", 1, "begins as the recording header"},
      {"# ringhunt recording, start tick\n", 1, "begins as the recording header"},
      {"# ringhunt recording, start tick  7\n", 1, "begins as the recording header"},
      {"# ringhunt recording, start ticks 7\n", 1, "begins as the recording header"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseScript(c.text);
    ASSERT_TRUE(std::holds_alternative<Status>(parsed)) << c.text;
    const Status& error = std::get<Status>(parsed);
    EXPECT_EQ(error.line, c.line) << c.text;
    // Only a piece of the reason is looked for, so the wording around it may change without
    // breaking the cases.
    EXPECT_NE(error.reason.find(c.says), std::string::npos) << c.text << ": " << error.reason;
  }
}

TEST(Script, LargestTickAndEqualTicksAreFine) {
  // Ticks may repeat but not fall, and 2147483647 is the largest one accepted.
  const auto parsed = parseScript("3 a\n3 b\n2147483647 c\n");
  ASSERT_TRUE(std::holds_alternative<Script>(parsed));
  EXPECT_EQ(std::get<Script>(parsed).events.back().tick, 2147483647u);
}

// The stream reader on `text`, through a stream over memory.
std::variant<Script, Status> readText(std::string text) {
  // fmemopen may refuse a size of zero, so an empty text is read from /dev/null. The text is taken
  // by value because fmemopen wants a writable buffer, which has to last until the stream is
  // closed.
  std::FILE* in =
      text.empty() ? std::fopen("/dev/null", "rb") : fmemopen(text.data(), text.size(), "rb");
  auto result = readScript(in);
  std::fclose(in);
  return result;
}

// Line 0: the script is good.
std::uint64_t badLine(const std::variant<Script, Status>& result) {
  // Lines count from 1 in errors, which leaves 0 free to mean a good script.
  return std::holds_alternative<Status>(result) ? std::get<Status>(result).line : 0;
}

TEST(Script, LinesUpTo65536BytesAndAFinalCarriageReturn) {
  // The three bytes of "1 6" and the padding make exactly 65536. Trailing blanks are ignored, so
  // only the length decides the outcome.
  const std::string longest = "1 6" + std::string(kLongestScriptLine - 3, ' ');
  constexpr std::string_view kTooLong = "a line longer than 65536 bytes";
  struct Case {
    std::string text;
    std::uint64_t line;  // 0: good
    std::string_view says = "";
  };
  // The line's ending is not counted, be it a line feed, a carriage return with one, or a lone
  // carriage return at the end of the text. One more blank is too much, with or without a line
  // feed.
  const std::vector<Case> cases = {
      {longest + "\n", 0},
      {longest + "\r\n", 0},
      {longest + "\r", 0},
      {longest + " \n", 1, kTooLong},
      {longest, 0},
      {longest + " ", 1, kTooLong},
      {"# " + std::string(kLongestScriptLine - 2, '\x01') + "\n", 0},
      {"1 6\n#" + std::string(kLongestScriptLine, '#') + "\n2 6\n", 2, kTooLong},  // comments too
      {"\n\n" + std::string(3 * kLongestScriptLine, 'x'), 3, kTooLong},
      {"5 esc\r", 0},  // the last line's CR, as before a line feed
      {"5 esc\r\r", 1, "control character"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.text.substr(0, 12) + "... (" + std::to_string(c.text.size()) + ")";
    const auto whole = parseScript(c.text);
    const auto streamed = readText(c.text);
    EXPECT_EQ(badLine(streamed), c.line) << shown;
    if (c.line != 0) {
      // Both readers must blame the same line, but the reason is checked only for the stream
      // reader.
      EXPECT_EQ(std::get<Status>(whole).line, c.line) << shown;
      EXPECT_NE(std::get<Status>(streamed).reason.find(c.says), std::string::npos) << shown;
    } else {
      EXPECT_EQ(std::get<Script>(streamed).events.size(), std::get<Script>(whole).events.size());
    }
  }
}

TEST(Script, TheStreamReaderStopsAtTheFirstBadLineAndMatchesTheWholeText) {
  // An endless stream with no line feed is refused at once, not read into memory.
  std::FILE* zeros = std::fopen("/dev/zero", "rb");
  ASSERT_NE(zeros, nullptr);
  // /dev/zero never ends, so this returns only if the reader gives up once the line has passed the
  // limit.
  const auto endless = readScript(zeros);
  std::fclose(zeros);
  ASSERT_TRUE(std::holds_alternative<Status>(endless));
  EXPECT_EQ(std::get<Status>(endless).line, 1u);
  EXPECT_EQ(std::get<Status>(endless).reason, "a line longer than 65536 bytes");

  // Lines of every length across the reader's blocks.
  std::string text = "# ringhunt recording, start tick 99\n";
  for (int i = 0; i < 40000; ++i) {
    // One to five digits, up to six extra blanks and two kinds of line ending vary the lengths, so
    // block boundaries fall at many different places within a line.
    text += std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), ' ') + " ext:75" +
            (i % 3 == 0 ? "\r\n" : "\n");
  }
  const auto streamed = readText(text);
  ASSERT_TRUE(std::holds_alternative<Script>(streamed));
  const Script& script = std::get<Script>(streamed);
  EXPECT_EQ(script.startTick, 99u);
  ASSERT_EQ(script.events.size(), 40000u);
  EXPECT_EQ(script.events.back().tick, 39999u);
  EXPECT_EQ(badLine(readText(text + "39999 nokey\n1 6\n")), 40002u);
}

TEST(Script, MessagesCutLongTokensAndCountLinesIn64Bits) {
  const auto parsed = parseScript("1 " + std::string(60000, 'x') + "\n");
  const std::string& message = std::get<Status>(parsed).reason;
  // The 60,000-byte token may not be repeated in full; the message gives its size instead.
  EXPECT_LT(message.size(), 120u) << message;
  EXPECT_NE(message.find("(cut from 60000 bytes)"), std::string::npos) << message;
  // Fifty nines do not fit in 64 bits either, and must still lead to the message about the range.
  const auto tick = parseScript(std::string(50, '9') + " 6\n");
  EXPECT_NE(std::get<Status>(tick).reason.find("from 0 to 2147483647"), std::string::npos);
  // Past 2^31 lines a narrower counter would show a negative line; reading that many lines
  // takes too long for a test, so the width is checked here.
  static_assert(sizeof(Status::line) == 8);
}

}  // namespace
}  // namespace ringhunt

// The command-line parser on a small table: the two value forms, "--", the refusals in one
// line each, and the help texts drawn from the same table.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <array>

namespace ringhunt {
namespace {

// Each case runs the parser over this table and flattens the result into one string, so a case is
// just its arguments and the text expected. The rows matter for the prefixes they share: "out" is
// a whole name and also the start of "output-mode", while "lo" and "cou" each fit one row.
// Refusals come back through the same string; the number reader and the two text builders are
// called directly.
constexpr std::array kTable{
    switchOption("loud", "speak up"),
    valueOption("count", OptionValue::kNumber, "N", "how many"),
    valueOption("out", OptionValue::kFile, "FILE", "where to\nwrite"),
    valueOption("output-mode", OptionValue::kFile, "FORMAT", "an option long enough to wrap"),
    finalOption("help", "this text", 'h'),
};

// Options print in the order given and operands follow, so an operand's place among the options is
// lost: "--count=3 a --loud" gives "count=3 loud= [a] ". A refusal yields only "error: " and its
// reason.
std::string summary(const std::vector<std::string>& args) {
  const auto parsed = parseCommandLine(kTable, args);
  if (const auto* error = std::get_if<Status>(&parsed)) return "error: " + error->reason;
  std::string text;
  for (const auto& given : std::get<CommandLine>(parsed).options) {
    text += std::string(kTable[given.row].name) + "=" + given.value + " ";
  }
  for (const auto& operand : std::get<CommandLine>(parsed).operands) text += "[" + operand + "] ";
  return text;
}

// An exact name wins over a longer one that starts with it, so "--out" is not ambiguous, and
// "--help" ends the parse before "--bogus" could be refused.
TEST(CommandLine, AcceptsBothValueFormsTheEndOfOptionsAndAbbreviations) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--count", "3", "a"}, "count=3 [a] "},
      {{"--count=3", "a", "--loud"}, "count=3 loud= [a] "},
      {{"a", "--", "--loud", "-"}, "[a] [--loud] [-] "},
      {{"--out", "-"}, "out=- "},
      {{"--out=--odd"}, "out=--odd "},
      {{"--out", "./--odd"}, "out=./--odd "},
      {{"--lo", "--cou=1"}, "loud= count=1 "},
      {{"--out", "x", "--help", "--bogus"}, "out=x help= "},
      {{"-h"}, "help= "},
      {{"-"}, "[-] "},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(summary(args), expected) << expected;
  // Parsing again in the same process starts afresh.
  EXPECT_EQ(summary({"--count", "3"}), "count=3 ");
}

// A separate argument that looks like an option is refused as a file name, though the joined form
// "--out=--odd" in the test above is accepted.
TEST(CommandLine, RefusesInOneLineNamingTheOption) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus=1'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--ou", "f"}, "option '--ou' is ambiguous: --out, --output-mode"},
      {{"--count"}, "option --count needs a value"},
      {{"--loud=yes"}, "option --loud takes no value"},
      {{"--loud", "--loud"}, "option --loud given twice"},
      {{"--out", "--count", "3"},
       "option --out needs a file name, not the option-like '--count' (for a file of that name "
       "write ./--count)"},
      {{"--out="}, "option --out needs a file name"},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(summary(args), "error: " + expected);
}

TEST(CommandLine, NumbersOutOfRangeAreRefusedWithTheRange) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0", false},
      {"7", true},
      {"007", true},
      {"8", false},
      {"", false},
      {"-1", false},
      {"+3", false},
      {"18446744073709551619", false},  // wraps to 3 in a parser that checks too late
  };
  for (const auto& [value, accepted] : cases) {
    const auto number = numberValue("count", value, 1, 7);
    EXPECT_EQ(std::holds_alternative<std::uint64_t>(number), accepted) << value;
    if (const auto* error = std::get_if<Status>(&number)) {
      EXPECT_EQ(error->reason, "--count takes a whole number from 1 to 7, not '" + value + "'");
    }
  }
  // The refusal may quote only part of an overlong value, and must then state its full length.
  const auto huge = numberValue("count", std::string(100000, '9'), 1, 7);
  const std::string& message = std::get<Status>(huge).reason;
  EXPECT_LT(message.size(), 150u);
  EXPECT_NE(message.find("(cut from 100000 bytes)"), std::string::npos) << message;
  EXPECT_EQ(std::get<std::uint64_t>(numberValue("n", "18446744073709551615", 0, UINT64_MAX)),
            UINT64_MAX);
  // This is 2^64, one past the largest value. Wrapped it would be 0, which the range admits, so
  // only an overflow check can refuse it.
  EXPECT_TRUE(
      std::holds_alternative<Status>(numberValue("n", "18446744073709551616", 0, UINT64_MAX)));
}

TEST(CommandLine, UsageAndHelpComeFromTheTable) {
  EXPECT_EQ(usageText("tool", kTable, "IN"),
            "usage: tool [--loud] [--count N] [--out FILE] [--output-mode FORMAT] [--help] IN");
  // Descriptions start after 22 characters. "  --output-mode FORMAT" fills exactly 22 and leaves
  // no gap, so its description moves to the next line.
  EXPECT_EQ(optionsHelp(kTable),
            "  --loud              speak up\n"
            "  --count N           how many\n"
            "  --out FILE          where to\n"
            "                      write\n"
            "  --output-mode FORMAT\n"
            "                      an option long enough to wrap\n"
            "  --help              this text\n");
}

}  // namespace
}  // namespace ringhunt

// The command-line parser over getopt_long, and the usage and help texts from the same table.
#include "app/command_line.h"

#include <getopt.h>

#include "formats/script.h"
#include "platform/quoted.h"

namespace ringhunt {
namespace {

// getopt_long reports a long option by this value plus its row.
constexpr int kRowBase = 256;

std::string dashed(const OptionForm& form) { return "--" + std::string(form.name); }

// The rows whose names start with `typed` (without its dashes and any "=value").
std::string candidates(std::span<const OptionForm> table, std::string_view typed) {
  std::string names;
  for (const OptionForm& form : table) {
    // An empty `typed` is a prefix of every name, so it lists the whole table; unknownOption tests
    // for that before it calls an option ambiguous.
    if (!form.name.starts_with(typed)) continue;
    if (!names.empty()) names += ", ";
    names += dashed(form);
  }
  return names;
}

Status unknownOption(std::span<const OptionForm> table, std::string_view arg) {
  if (arg.starts_with("--")) {
    std::string_view typed = arg.substr(2);
    // For "--ke=5" this leaves "ke". Without an '=' find gives npos, and substr then keeps the
    // whole word.
    typed = typed.substr(0, typed.find('='));
    const std::string names = candidates(table, typed);
    // candidates puts a comma between matches, so a comma stands for two or more: with rows "keep"
    // and "keys", "--ke" gives "--keep, --keys". A lone match or none falls through to the
    // unknown-option message.
    if (!typed.empty() && names.find(',') != std::string::npos) {
      return usageError("option " + quoted(arg) + " is ambiguous: " + names);
    }
  }
  return usageError("unknown option " + quoted(arg));
}

}  // namespace

std::variant<CommandLine, Status> parseCommandLine(std::span<const OptionForm> table,
                                                   const std::vector<std::string>& args) {
  std::vector<std::string> words;
  // getopt_long wants a writable argv with the program's name in slot 0, hence the copy. All words
  // are in place before the first pointer is taken below, since growing the vector would move
  // them.
  words.reserve(args.size() + 1);
  words.emplace_back("program");
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Leading '-': operands come back in order as value 1, whatever POSIXLY_CORRECT says;
  // then ':': a missing value is reported as ':' and nothing is printed.
  std::string shortOptions = "-:";
  std::vector<std::string> names;
  // Not only for speed: longOptions holds c_str() pointers into these strings, and a reallocation
  // would leave them dangling. The copies exist because a string_view need not end in a null.
  names.reserve(table.size());
  std::vector<option> longOptions;
  for (std::size_t row = 0; row < table.size(); ++row) {
    const OptionForm& form = table[row];
    names.emplace_back(form.name);
    // Numbers and files look alike to getopt_long; that a number is well formed is left to
    // numberValue.
    const int hasArg = form.value == OptionValue::kNone ? no_argument : required_argument;
    // With a null flag getopt_long returns the last field, so row 3 comes back as 259. Starting at
    // 256 keeps rows apart from option letters and from the special results 1, ':' and '?'.
    longOptions.push_back(
        {names.back().c_str(), hasArg, nullptr, kRowBase + static_cast<int>(row)});
    if (form.shortName != 0) {
      shortOptions += form.shortName;
      if (hasArg == required_argument) shortOptions += ':';
    }
  }
  // The all-zero entry is how getopt_long finds the end of the list.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  const auto rowOfShort = [&](int c) -> std::optional<std::size_t> {
    for (std::size_t row = 0; row < table.size(); ++row) {
      if (table[row].shortName != 0 && table[row].shortName == c) return row;
    }
    return std::nullopt;
  };

  CommandLine line;
  std::vector<bool> seen(table.size(), false);
  const int argc = static_cast<int>(words.size());
  // getopt_long keeps its place in the C library's variables; 0 starts it afresh, so the
  // parser can be used again in one process.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (c == -1) break;
    // optind is already past what was consumed, so this is the last word taken: "5" for "--keep
    // 5", the option itself for "--keep=5".
    const std::string_view current = argv[static_cast<std::size_t>(optind - 1)];
    if (c == 1) {
      line.operands.emplace_back(optarg);
      continue;
    }
    if (c == ':') {
      // optopt names the option that lacks its value: 256 plus the row for a long one, the letter
      // for a short one.
      const auto row =
          optopt >= kRowBase ? std::optional<std::size_t>(optopt - kRowBase) : rowOfShort(optopt);
      return usageError("option " + (row ? dashed(table[*row]) : quoted(current)) +
                        " needs a value");
    }
    if (c == '?') {
      // '?' covers several errors, told apart by optopt: a row's value means a switch was given
      // "=value", another nonzero value is an unknown short letter, and 0 is a long name that is
      // unknown or ambiguous.
      if (optopt >= kRowBase) {
        return usageError("option " + dashed(table[static_cast<std::size_t>(optopt - kRowBase)]) +
                          " takes no value");
      }
      if (optopt != 0)
        return usageError("unknown option " + quoted(std::string("-") + static_cast<char>(optopt)));
      return unknownOption(table, current);
    }
    const std::size_t row =
        c >= kRowBase ? static_cast<std::size_t>(c - kRowBase) : rowOfShort(c).value_or(0);
    const OptionForm& form = table[row];
    std::string value = optarg != nullptr ? optarg : "";
    // Compares addresses, not text: for "--out FILE" optarg is the start of the next word, for
    // "--out=FILE" it points inside the option's own word.
    const bool separateWord =
        optarg != nullptr && optarg == argv[static_cast<std::size_t>(optind - 1)];
    if (form.value == OptionValue::kFile && value.empty()) {
      return usageError("option " + dashed(form) + " needs a file name");
    }
    // "--out -x" is refused but "--out=-x" is accepted, since there the value was plainly meant.
    // The size test lets a lone "-" through.
    if (form.value == OptionValue::kFile && separateWord && value.size() > 1 &&
        value.front() == '-') {
      return usageError("option " + dashed(form) + " needs a file name, not the option-like " +
                        quoted(value) + " (for a file of that name write ./" + printable(value) +
                        ")");
    }
    // Counted by row, so an abbreviation and the full name are the same option.
    if (seen[row]) return usageError("option " + dashed(form) + " given twice");
    seen[row] = true;
    line.options.push_back({row, std::move(value)});
    // Errors before this option have already been returned; words after it are not checked, and
    // operands holds only those that came earlier.
    if (form.endsParsing) return line;
  }
  // After "--" the loop ends with optind at the next word, and the rest are operands even when
  // they start with '-'. Without "--" they were all collected as value 1 and nothing is left here.
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return line;
}

std::variant<std::uint64_t, Status> numberValue(std::string_view option, std::string_view value,
                                                std::uint64_t minimum, std::uint64_t maximum) {
  const auto number = parseDecimal(value, maximum);
  // parseDecimal is given the maximum, so only the minimum is tested here; both failures share the
  // message with the full range.
  if (number && *number >= minimum) return *number;
  return usageError("--" + std::string(option) + " takes a whole number from " +
                    std::to_string(minimum) + " to " + std::to_string(maximum) + ", not " +
                    quoted(value));
}

std::string usageText(std::string_view program, std::span<const OptionForm> table,
                      std::string_view operands) {
  constexpr std::size_t kWidth = 79;
  const std::string lead = "usage: " + std::string(program) + " ";
  std::string text = lead;
  std::size_t column = lead.size();
  const auto add = [&](const std::string& word) {
    // The second condition holds only once the line has a word, so a word too long for any line is
    // neither split nor preceded by a blank line.
    if (column + word.size() > kWidth && column > lead.size()) {
      text += '\n' + std::string(lead.size(), ' ');
      column = lead.size();
    } else if (column > lead.size()) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  };
  for (const OptionForm& form : table) {
    // Option and value name go in as one word, "[--keep N]", so a wrap cannot part them.
    std::string word = "[" + dashed(form);
    if (form.value != OptionValue::kNone) word += " " + std::string(form.valueName);
    add(word + "]");
  }
  if (!operands.empty()) add(std::string(operands));
  return text;
}

std::string optionsHelp(std::span<const OptionForm> table) {
  constexpr std::size_t kHelpColumn = 22;
  std::string text;
  for (const OptionForm& form : table) {
    std::string head = "  " + dashed(form);
    if (form.value != OptionValue::kNone) head += " " + std::string(form.valueName);
    text += head;
    // At least two spaces must separate head and help. "  --keep N" is 10 characters and gets 12
    // spaces; a head longer than 20 puts its help on the next line, at the same column.
    if (head.size() + 2 > kHelpColumn) {
      text += '\n' + std::string(kHelpColumn, ' ');
    } else {
      text += std::string(kHelpColumn - head.size(), ' ');
    }
    for (const char c : form.help) {
      text += c;
      if (c == '\n') text += std::string(kHelpColumn, ' ');
    }
    text += '\n';
  }
  return text;
}

}  // namespace ringhunt

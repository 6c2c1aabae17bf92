// Command lines of the programs: each program's one table of options drives both the parsing
// (the C library's getopt_long) and its --help text, so the two cannot disagree. Usage errors
// are one line each.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/status.h"

namespace ringhunt {

enum class OptionValue {
  kNone,    // a switch
  kNumber,  // a decimal number
  kFile,    // a file name; "-" is standard input or output
};

struct OptionForm {
  std::string_view name;  // without the leading "--"
  OptionValue value = OptionValue::kNone;
  std::string_view valueName;  // "N", "FILE": how --help and the usage line show the value
  std::string_view help;       // for --help; a '\n' starts a continuation line
  // An option such as --help that ends the parsing: what follows it is not looked at.
  bool endsParsing = false;
  char shortName = 0;  // 'h' for --help; the other options are long only
};

// The three kinds of row, spelt out in full so that no field is left to chance.
constexpr OptionForm switchOption(std::string_view name, std::string_view help) {
  return {name, OptionValue::kNone, "", help, false, 0};
}
constexpr OptionForm valueOption(std::string_view name, OptionValue value,
                                 std::string_view valueName, std::string_view help) {
  return {name, value, valueName, help, false, 0};
}
// --help and --version: a switch that ends the parsing.
constexpr OptionForm finalOption(std::string_view name, std::string_view help, char shortName = 0) {
  return {name, OptionValue::kNone, "", help, true, shortName};
}

// A usage error: one line (its reason), without the program's name; exit status 2.
inline Status usageError(std::string message) { return Status::message(std::move(message), 2); }

struct CommandLine {
  struct Given {
    std::size_t row;  // index into the table
    std::string value;
  };
  std::vector<Given> options;  // in command-line order
  std::vector<std::string> operands;
};

// Accepts --opt=value and --opt value, unique abbreviations of the long names, and "--" as
// the end of the options. Refused: unknown or ambiguous options, a missing value, a value for
// a switch, an option given twice, and a file name given as a separate word that starts with
// '-' (other than "-"), which is most often an option typed where its value was forgotten.
std::variant<CommandLine, Status> parseCommandLine(std::span<const OptionForm> table,
                                                   const std::vector<std::string>& args);

// A decimal option value from `minimum` to `maximum`; the error names the option and the range.
std::variant<std::uint64_t, Status> numberValue(std::string_view option, std::string_view value,
                                                std::uint64_t minimum, std::uint64_t maximum);

// numberValue stored into `field` as a Number, for an option row.
template <typename Number, typename Field>
Status storeNumber(Field& field, std::string_view option, std::string_view value,
                   std::uint64_t minimum, std::uint64_t maximum) {
  const auto number = numberValue(option, value, minimum, maximum);
  if (const auto* error = std::get_if<Status>(&number)) return *error;
  field = static_cast<Number>(std::get<std::uint64_t>(number));
  return {};
}

// "usage: PROGRAM [--a] [--b N] OPERANDS", wrapped below 80 columns.
std::string usageText(std::string_view program, std::span<const OptionForm> table,
                      std::string_view operands);

// The table as an indented list, one option with its help per paragraph.
std::string optionsHelp(std::span<const OptionForm> table);

// One row of a program's table: the option and where its value goes in the program's
// settings. `apply` fails, as a usage error, when the value is not acceptable.
template <class Settings>
struct OptionRow {
  OptionForm form;
  Status (*apply)(Settings& settings, std::string_view value);
};

template <class Settings>
std::vector<OptionForm> formsOf(std::span<const OptionRow<Settings>> rows) {
  std::vector<OptionForm> forms;
  for (const OptionRow<Settings>& row : rows) forms.push_back(row.form);
  return forms;
}

// Parses `args` by `rows` into `settings`, the operands into `operands`.
template <class Settings>
Status applyCommandLine(std::span<const OptionRow<Settings>> rows,
                        const std::vector<std::string>& args, Settings& settings,
                        std::vector<std::string>& operands) {
  const std::vector<OptionForm> forms = formsOf(rows);
  auto parsed = parseCommandLine(forms, args);
  if (auto* error = std::get_if<Status>(&parsed)) return std::move(*error);
  CommandLine& line = std::get<CommandLine>(parsed);
  for (const CommandLine::Given& given : line.options) {
    if (Status applied = rows[given.row].apply(settings, given.value); !applied.ok()) {
      return applied;
    }
  }
  operands = std::move(line.operands);
  return {};
}

}  // namespace ringhunt

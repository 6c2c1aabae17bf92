// The command-line parser, and the usage and help texts from the same table.
#include "app/command_line.h"

#include "formats/script.h"
#include "platform/quoted.h"

namespace ringhunt {
namespace {

std::string dashed(const OptionForm& form) { return "--" + std::string(form.name); }

// The rows whose names start with `typed` (without its dashes and any "=value").
std::string candidates(std::span<const OptionForm> table, std::string_view typed) {
  std::string names;
  for (const OptionForm& form : table) {
    if (!form.name.starts_with(typed)) continue;
    if (!names.empty()) names += ", ";
    names += dashed(form);
  }
  return names;
}

Status unknownOption(std::span<const OptionForm> table, std::string_view arg) {
  if (arg.starts_with("--")) {
    std::string_view typed = arg.substr(2);
    typed = typed.substr(0, typed.find('='));
    const std::string names = candidates(table, typed);
    if (!typed.empty() && names.find(',') != std::string::npos) {
      return usageError("option " + quoted(arg) + " is ambiguous: " + names);
    }
  }
  return usageError("unknown option " + quoted(arg));
}

}  // namespace

std::variant<CommandLine, Status> parseCommandLine(std::span<const OptionForm> table,
                                                   const std::vector<std::string>& args) {
  CommandLine line;
  std::vector<bool> seen(table.size(), false);
  // Records the option of `row` once its value is known.
  const auto take = [&](std::size_t row, std::string value, bool separateWord) -> Status {
    const OptionForm& form = table[row];
    if (form.value == OptionValue::kFile && value.empty()) {
      return usageError("option " + dashed(form) + " needs a file name");
    }
    if (form.value == OptionValue::kFile && separateWord && value.size() > 1 &&
        value.front() == '-') {
      return usageError("option " + dashed(form) + " needs a file name, not the option-like " +
                        quoted(value) + " (for a file of that name write ./" + printable(value) +
                        ")");
    }
    if (seen[row]) return usageError("option " + dashed(form) + " given twice");
    seen[row] = true;
    line.options.push_back({row, std::move(value)});
    return {};
  };

  std::size_t next = 0;
  while (next < args.size()) {
    const std::string& arg = args[next++];
    if (arg == "--") break;
    // A word that is not an option, "-" included, is an operand where it stands.
    if (arg.size() < 2 || arg.front() != '-') {
      line.operands.push_back(arg);
      continue;
    }
    std::size_t row = 0;
    if (arg.starts_with("--")) {
      const std::string_view body = std::string_view(arg).substr(2);
      const std::size_t equals = body.find('=');
      const std::string_view typed = body.substr(0, equals);
      // The name given in full, else the one name it abbreviates.
      std::optional<std::size_t> found;
      std::size_t matches = 0;
      for (std::size_t candidate = 0; candidate < table.size() && !typed.empty(); ++candidate) {
        if (table[candidate].name == typed) {
          found = candidate;
          matches = 1;
          break;
        }
        if (table[candidate].name.starts_with(typed)) {
          found = candidate;
          ++matches;
        }
      }
      if (matches != 1) return unknownOption(table, arg);
      row = *found;
      const OptionForm& form = table[row];
      std::string value;
      bool separateWord = false;
      if (form.value == OptionValue::kNone) {
        if (equals != std::string_view::npos) {
          return usageError("option " + dashed(form) + " takes no value");
        }
      } else if (equals != std::string_view::npos) {
        value = std::string(body.substr(equals + 1));
      } else if (next < args.size()) {
        value = args[next++];
        separateWord = true;
      } else {
        return usageError("option " + dashed(form) + " needs a value");
      }
      if (Status taken = take(row, std::move(value), separateWord); !taken.ok()) return taken;
      if (form.endsParsing) return line;
      continue;
    }
    // One or more one-letter options after a single '-'; a value, when the option takes
    // one, is the rest of the word or else the next word.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const char letter = arg[at];
      std::optional<std::size_t> found;
      for (std::size_t candidate = 0; candidate < table.size(); ++candidate) {
        if (table[candidate].shortName != 0 && table[candidate].shortName == letter) {
          found = candidate;
        }
      }
      if (!found) return usageError("unknown option " + quoted(std::string("-") + letter));
      row = *found;
      const OptionForm& form = table[row];
      std::string value;
      bool separateWord = false;
      if (form.value != OptionValue::kNone) {
        if (at + 1 < arg.size()) {
          value = arg.substr(at + 1);
        } else if (next < args.size()) {
          value = args[next++];
          separateWord = true;
        } else {
          return usageError("option " + dashed(form) + " needs a value");
        }
        at = arg.size();
      }
      if (Status taken = take(row, std::move(value), separateWord); !taken.ok()) return taken;
      if (form.endsParsing) return line;
    }
  }
  for (; next < args.size(); ++next) line.operands.push_back(args[next]);
  return line;
}

std::variant<std::uint64_t, Status> numberValue(std::string_view option, std::string_view value,
                                                std::uint64_t minimum, std::uint64_t maximum) {
  const auto number = parseDecimal(value, maximum);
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

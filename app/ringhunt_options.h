// The command line of ringhunt: its table of options, its --help text and the settings they
// fill. A new option is one more row in ringhunt_options.cpp and, if needed, a field here.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "hosts/sdl/window_host.h"

namespace ringhunt {

struct RinghuntSettings {
  WindowOptions window;
  // The session's files: a recording to write, a trace to write, a recording to play.
  std::optional<std::string> recordPath, tracePath, playPath;
  // Files the session writes may replace existing ones.
  bool force = false;
  bool help = false;
  bool version = false;
};

std::span<const OptionRow<RinghuntSettings>> ringhuntOptionRows();

// The settings of `args` (without the program name), or the usage error in one line.
std::variant<RinghuntSettings, UsageError> parseRinghuntCommandLine(
    const std::vector<std::string>& args);

// The whole --help text, its usage line first.
std::string ringhuntHelp();

}  // namespace ringhunt

// ringhunt: the game in a window. With no arguments it is the game and nothing else; the
// options are the window's.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/program.h"
#include "hosts/sdl/window_host.h"
#include "platform/layer.h"

#ifndef RINGHUNT_VERSION
#define RINGHUNT_VERSION "unknown"
#endif

namespace ringhunt {
namespace {

constexpr std::string_view kUsage =
    "usage: ringhunt [--fullscreen] [--scale N] [--help] [--version]";

constexpr std::string_view kHelpText =
    "Steer a ring of four dots away from the hunters and lead them into one another.\n"
    "\n"
    "Keys:\n"
    "  the numeric keypad with Num Lock on, or the digits of the main row on a keyboard\n"
    "  without one: 4 left, 6 right, 8 up, 2 down, 5 stop\n"
    "  Esc                 quit\n"
    "  F11 or Alt+Enter    fullscreen and back\n"
    "\n"
    "Options:\n"
    "  --fullscreen        start in fullscreen\n"
    "  --scale N           a window of N times 320 x 240 (1 to 16); by default the largest\n"
    "                      that fits the desktop\n"
    "  --help              this text\n"
    "  --version           the version\n"
    "\n"
    "With RINGHUNT_STATS=1 in the environment, a line of pacing figures goes to standard\n"
    "error at the end.\n";

struct Usage {
  std::string message;
};
enum class Done { kHelp, kVersion };

std::variant<WindowOptions, Usage, Done> parseArguments(const std::vector<std::string>& args) {
  WindowOptions options;
  bool scaleGiven = false, fullscreenGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") return Done::kHelp;
    if (arg == "--version") return Done::kVersion;
    if (arg == "--fullscreen") {
      if (fullscreenGiven) return Usage{"option --fullscreen given twice"};
      fullscreenGiven = options.fullscreen = true;
      continue;
    }
    std::string value;
    if (arg == "--scale") {
      if (i + 1 == args.size()) return Usage{"option --scale needs a value"};
      value = args[++i];
    } else if (arg.starts_with("--scale=")) {
      value = arg.substr(8);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage{"unknown option '" + arg + "'"};
    } else {
      return Usage{"unexpected argument '" + arg + "'"};
    }
    if (scaleGiven) return Usage{"option --scale given twice"};
    scaleGiven = true;
    int scale = 0;
    for (const char c : value) {
      if (c < '0' || c > '9' || scale > kMaxWindowScale) {
        scale = -1;
        break;
      }
      scale = scale * 10 + (c - '0');
    }
    if (value.empty() || scale < 1 || scale > kMaxWindowScale) {
      return Usage{"--scale wants a whole number from 1 to " + std::to_string(kMaxWindowScale) +
                   ", not '" + value + "'"};
    }
    options.scale = scale;
  }
  return options;
}

bool statsWanted() {
  const char* value = std::getenv("RINGHUNT_STATS");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

int run(const std::vector<std::string>& args) {
  const auto parsed = parseArguments(args);
  if (const Usage* usage = std::get_if<Usage>(&parsed)) {
    std::fprintf(stderr, "ringhunt: %s\n%.*s\n", usage->message.c_str(),
                 static_cast<int>(kUsage.size()), kUsage.data());
    return 2;
  }
  if (const Done* done = std::get_if<Done>(&parsed)) {
    if (*done == Done::kVersion) {
      std::printf("ringhunt %s\n", RINGHUNT_VERSION);
    } else {
      std::printf("%.*s\n\n%.*s", static_cast<int>(kUsage.size()), kUsage.data(),
                  static_cast<int>(kHelpText.size()), kHelpText.data());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  WindowOptions options = std::get<WindowOptions>(parsed);
  options.stats = statsWanted();
  WindowHost host(options);
  int status = 0;
  try {
    Layer layer(host);
    runProgram(layer);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  host.finish();
  return status;
}

}  // namespace
}  // namespace ringhunt

int main(int argc, char** argv) {
  try {
    return ringhunt::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ringhunt: %s\n", error.what());
    return 1;
  }
}

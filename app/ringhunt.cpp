// ringhunt: the game in a window. With no arguments it is the game and nothing else; the
// options are the window's.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/ringhunt_options.h"
#include "app/version.h"
#include "game/program.h"
#include "hosts/sdl/window_host.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

bool statsWanted() {
  const char* value = std::getenv("RINGHUNT_STATS");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

int run(const std::vector<std::string>& args) {
  const auto parsed = parseRinghuntCommandLine(args);
  if (const UsageError* usage = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "ringhunt: %s (see ringhunt --help)\n", usage->message.c_str());
    return 2;
  }
  const RinghuntSettings& settings = std::get<RinghuntSettings>(parsed);
  if (settings.version || settings.help) {
    if (settings.version) {
      std::printf("ringhunt %.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
    } else {
      std::fputs(ringhuntHelp().c_str(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  WindowOptions options = settings.window;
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

// The layer's one record: the screen buffer, the text cursor, the key queue and the random
// state, over a host. The game passes it explicitly; nothing here is global.
#pragma once
#include <optional>
#include <string_view>
#include <utility>

#include "platform/call_site.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace ringhunt {

// The module name in the fatal report, eight characters.
inline constexpr std::string_view kModuleName = "RINGHUNT";

struct Layer final : KeySink {
  explicit Layer(Host& host);
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Queues a key-down from the host.
  KeyFate keyDown(const KeyDown& key) override;

  Host& host;
  Screen screen;
  TextCursor text;
  KeyQueue keys;
  RandomSource random;
  bool displayOpen = false;
};

// How a run of the program ended: its exit status and who ended it.
struct ProgramEnd {
  int status;
  EndedBy by;
};

// Builds the layer over `host` in `layer` and runs `program(layer)` to the program's end;
// a program that returns ends with status 0. Anything else thrown (the scripted host's tick
// limit, a failed write) passes through. The layer stays in `layer` as far as it was built,
// for its screen.
template <typename Program>
ProgramEnd runToEnd(Host& host, std::optional<Layer>& layer, Program&& program) {
  try {
    layer.emplace(host);
    std::forward<Program>(program)(*layer);
  } catch (const ProgramExit& exit) {
    return {exit.status, exit.by};
  }
  return {0, EndedBy::kProgram};
}

// Selects the screen: every pixel 0, cursor at row 1 column 1, text colour 15. Without a
// display this is the fatal error "Illegal function call", with the host's reason on
// standard error.
void openScreen(Layer& layer, CallSite where = CallSite::here());

// Every pixel 0, cursor to row 1 column 1; the text colour stays.
void clearScreen(Layer& layer);

// Does not return: the display goes back and the program exits with status 0.
[[noreturn]] void endProgram(Layer& layer);

// Reports "<newline><text> in module RINGHUNT at address <file>:<line><newline>" and ends
// the program with status 1.
[[noreturn]] void fatalError(Layer& layer, std::string_view text, CallSite where);

}  // namespace ringhunt

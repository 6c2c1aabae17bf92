// A session of the game, in the window or on the page, with its extras put together: the
// playback of a recording, the live trace and the recording, stacked over the host the
// player sees on the session's one tick count, and the closing lines they get however the
// session ends.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/script.h"
#include "game/program.h"
#include "platform/host.h"

namespace ringhunt {

struct SessionExtras {
  // Each receives its lines without the line feed, as the session goes; unset, none is made.
  std::function<void(std::string_view)> recordingLine;
  std::function<void(std::string_view)> traceLine;
  // Called once, when the display first opens: the game is under way.
  std::function<void()> displayOpened;
  // A recording's events, handed over at their ticks before the player's keys count.
  std::optional<ScriptEvents> playback;
  // Shown every game and frame after the trace, when set (the window's frame figures).
  GameObserver* observer = nullptr;
  // What runs on the layer in place of the game, when set: a program of the page's fatal
  // error test. It leaves as the game does, through endProgram or a fatal error.
  std::function<void(Layer&, GameObserver&)> program;
  // Hears the session's ticks since program start: 0 once the program has started, then each
  // time a wait back with the game has counted one (the page keeps them for its own lines).
  std::function<void(std::uint64_t)> ticksCounted;
};

class Session {
 public:
  Session(Host& host, SessionExtras extras);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the program; returns its exit status. The program's own end closes the trace with
  // "end T"; any other end (a closed window, a signal, a destroyed window, a fatal error:
  // closingFor) and an exception passing through are cut short.
  int run();

  // Writes the closing lines of a session cut short, once: for a host that must end the
  // process from where it stands instead of returning (a lost X server). Nothing after
  // the session has closed.
  void cutShort();

  // What cutShort would write now, while the game goes on: the recording's closing lines
  // and the trace's, each empty when the session makes none. A copy of the recording and
  // the trace so far with these is what the replay stopped at the cut gives.
  struct ClosingLines {
    std::vector<std::string> recording, trace;
  };
  ClosingLines closingLines() const;

  // Ticks since the program started, the session's one count (0 before it starts).
  std::uint64_t ticksSinceStart() const;

 private:
  struct Stack;
  std::unique_ptr<Stack> stack_;
  bool closed_ = false;
};

// Runs the program on `host` with the extras; returns the program's exit status.
int runSession(Host& host, SessionExtras extras);

}  // namespace ringhunt

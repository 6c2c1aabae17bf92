// A session of the windowed game with its extras put together: the playback of a
// recording, the live trace and the recording, stacked over the host the player sees, and
// the closing lines they get however the session ends.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
};

class Session {
 public:
  Session(Host& host, SessionExtras extras);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the program; returns its exit status. The program's own end closes the trace with
  // "end T"; any other way out (a closed window, a signal, a destroyed window, a fatal
  // error, an exception passing through) is cut short.
  int run();

  // Writes the closing lines of a session cut short, once: for a host that must end the
  // process from where it stands instead of returning (a lost X server). Nothing after
  // the session has closed.
  void cutShort();

  // Ticks since the program started, as the recording counts them; 0 without a recording.
  std::uint64_t ticksSinceStart() const;

 private:
  struct Stack;
  std::unique_ptr<Stack> stack_;
  bool closed_ = false;
};

// Runs the program on `host` with the extras; returns the program's exit status.
int runSession(Host& host, SessionExtras extras);

}  // namespace ringhunt

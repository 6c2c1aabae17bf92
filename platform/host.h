// The seam between the layer and the world: a host keeps the rules clock, reports
// key-downs, waits, shows the screen buffer and takes the program's end. The layer owns
// every rule (queue, key strings, time conversion, pause limit); a host only reports what
// happened and waits. What the game does is watched from the game's side (GameObserver).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/status.h"

namespace ringhunt {

struct Screen;

// One tick of the PC's time-of-day timer is 65536 / 1193182 s; a day holds 1573040 ticks.
inline constexpr double kTickSeconds = 65536.0 / 1193182.0;
inline constexpr std::uint32_t kTicksPerDay = 1573040;

class Host {
 public:
  virtual ~Host() = default;

  // Called once, before anything else; a host delivers the key-downs that are already
  // waiting when the program starts.
  virtual void programStarting(KeySink& keys) = 0;

  // Shows `screen` from now on and keeps the picture following it without further calls.
  // Fails, in the host's own words, when no display can be had.
  virtual Status openDisplay(const Screen& screen) = 0;

  // The rules clock: the time-of-day tick count, 0 to 1573039. It changes only inside the
  // waits below.
  virtual std::uint32_t tickOfDay() const = 0;

  // Hands over, without waiting, key-downs that arrived since the last call.
  virtual void collectKeyDowns(KeySink& keys) = 0;

  // The game polled an empty queue: hold until the next tick boundary (the rules clock then
  // counts one tick) or until a key-down arrives, whichever comes first.
  virtual void holdEmptyPoll(KeySink& keys) = 0;

  // Waits for the next tick boundary and counts exactly one tick, handing over the
  // key-downs that arrived meanwhile. Returns true when at least one key-down arrived.
  virtual bool waitOneTick(KeySink& keys) = 0;

  // The display goes back to what it was before openDisplay. Called once, at the end.
  virtual void closeDisplay() = 0;

  // Writes the fatal error report where the player sees it; a host on a terminal asks for
  // a key before the program ends (hosts/native/terminal_report.h).
  virtual void reportFatal(std::string_view report) = 0;

  // Row `y` (0 to 200) of a screen-wide change is done: the pacing of pictures the eye
  // needs (the window shows the death sweep row by row, sleeping between pictures). In it
  // the rules clock never moves and no key-down is handed over, but a host may take its
  // time and may end the program by throwing ProgramExit (the window was closed
  // meanwhile), so a caller holds nothing across it that the unwinding would lose.
  virtual void sweepRowDone(int /*y*/) {}
};

// Who ended the program: the program itself (its end, a fatal error) or the host or a
// piece stacked over it (a closed window, Esc during a playback, a test's limit).
enum class EndedBy : std::uint8_t { kProgram, kHost };

// Thrown to end the program; unwinds to main, which returns `status`.
struct ProgramExit {
  int status;
  EndedBy by = EndedBy::kHost;
};

}  // namespace ringhunt

// The host a player runs: the screen buffer in a window, the keyboard, and the rules clock
// on the PC timer's tick boundaries of the real monotonic clock. A poll of an empty queue
// sleeps until the next tick or key-down, so the program idles instead of spinning.
//
// Limitations:
// - The software surface: pictures are scaled on the CPU into the window's own surface
//   (or a 32-bit canvas converted into it); SDL's renderer serves only where the window
//   has no surface (30-bit displays), and nothing serves an 8-bit display.
// - Windows larger than 8192 pixels a side are brought back to that size.
// - Keys that arrive in the last few milliseconds before a tick boundary are not read until
//   after it, so they reach the game with its next poll, one tick later.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/program.h"
#include "platform/host.h"

namespace ringhunt {

struct WindowOptions {
  bool fullscreen = false;
  // The window is `scale` times 320 x 240; 0 picks the largest whole multiple that fits the
  // desktop comfortably.
  int scale = 0;
  // At the end, one line of pacing figures on standard error.
  bool stats = false;
  // The rules clock's tick of day at start (a recording's); by default the local time's.
  std::optional<std::uint32_t> startTick = std::nullopt;
  // The cursor keys steer as the keypad's 8, 2, 4 and 6 instead of giving their scan codes.
  bool arrowKeysSteer = false;
};

inline constexpr int kMaxWindowScale = 16;

class WindowHost final : public Host {
 public:
  explicit WindowHost(const WindowOptions& options);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void programStarting(KeySink& keys) override;
  Status openDisplay(const Screen& screen) override;
  std::uint32_t tickOfDay() const override;
  void collectKeyDowns(KeySink& keys) override;
  void holdEmptyPoll(KeySink& keys) override;
  bool waitOneTick(KeySink& keys) override;
  void closeDisplay() override;
  void reportFatal(std::string_view report) override;
  void sweepRowDone(int y) override;

  // Counts the frames and their time for the pacing figures: shown the game's frames as
  // one of its observers, it is the host's only business with them.
  GameObserver& frameFigures();

  // The window's title: "ringhunt", and `note` after it when not empty (what the session
  // says beside the picture, such as a game's rank). Kept for a window not yet open.
  void setTitleNote(std::string_view note);

  // The window closes if it is still open; with `stats` the figures are written.
  void finish();

  // Called when the X server goes, before the figures are written and the process ends
  // with status 1 from inside Xlib, where nothing can unwind: the last words of whatever
  // the program keeps (a session's closing lines). Empty for none.
  void onConnectionLost(std::function<void()> lastWords);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ringhunt

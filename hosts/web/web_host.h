// The host of the browser page: the screen buffer on the page's canvas, the keyboard's
// events and the pads' (read with the window's pad table), and the rules clock on the PC timer's
// tick boundaries of performance.now(). Every wait yields to the browser (the program is built with
// Asyncify), so the page stays responsive and an empty poll idles instead of spinning.
//
// Limitations:
// - Asyncify: the program is rewritten so that a wait can return to the browser and resume;
//   the page is larger and slower than a plain build, and exceptions come from -fexceptions.
// - A hidden tab slows the game: the browser throttles its timers there, and since a wait
//   counts at most one tick the rules clock falls behind instead of jumping ahead.
// - Traces live in the page's memory only: a reload loses them. Recordings are kept in the
//   browser by the page's scripts (page_games.js), at most a second behind the game.
// - The Gamepad API has no events: while a pad is plugged in the waits read the pads every
//   27 ms (and the death sweep after each of its pictures), so a button held for less than
//   that may go unseen, and a pad's key-down comes up to 27 ms after the press.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/host.h"

namespace ringhunt {

struct Layer;

class WebHost final : public Host {
 public:
  WebHost();
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void programStarting(KeySink& keys) override;
  Status openDisplay(const Screen& screen) override;
  std::uint32_t tickOfDay() const override;
  void collectKeyDowns(KeySink& keys) override;
  void holdEmptyPoll(KeySink& keys) override;
  bool waitOneTick(KeySink& keys) override;
  void closeDisplay() override;
  void reportFatal(std::string_view report) override;
  void sweepRowDone(int y) override;

  // The program ended with `status`: the page says so (after a fatal error its report
  // stays), and the keyboard is the browser's again.
  void finish(int status);

  // The page runs one game after another on the same host, each as the page asks for it
  // (Play again, a recording opened). While a game runs, `consider` is asked about each
  // request the page makes; true ends that game at once, as a closed window would.
  void onPageRequest(std::function<bool()> consider);
  // Yields to the browser until the page has a request waiting.
  void awaitPageRequest();
  // The next game's rules clock starts at `tickOfDay` (a recording's start tick), or at the
  // local time of day when unset.
  void startAtTick(std::optional<std::uint32_t> tickOfDay);

  // The host's own state, which the page's calls into the program reach through the address
  // the host gave it.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace ringhunt

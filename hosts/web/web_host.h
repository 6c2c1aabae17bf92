// The host of the browser page: the screen buffer on the page's canvas, the keyboard's
// events, and the rules clock on the PC timer's tick boundaries of performance.now(). Every
// wait yields to the browser (the program is built with Asyncify), so the page stays
// responsive and an empty poll idles instead of spinning.
//
// Limitations:
// - Asyncify: the program is rewritten so that a wait can return to the browser and resume;
//   the page is larger and slower than a plain build, and exceptions come from -fexceptions.
// - A hidden tab slows the game: the browser throttles its timers there, and since a wait
//   counts at most one tick the rules clock falls behind instead of jumping ahead.
// - No recordings, traces or playback: the page has no files.
#pragma once
#include <memory>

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
  std::optional<std::string> openDisplay(const Screen& screen) override;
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

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Builds the layer on a web host and runs `program` on it until the program ends, then
// leaves the page saying so (finish). Returns the exit status.
int runOnPage(void (*program)(Layer& layer));

}  // namespace ringhunt

// The trace of a session played on any host: a frame line after each frame and the closing
// line, ticks counted by the rules clock, so a live game's trace and its replay's can be
// compared whole.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "formats/trace.h"
#include "hosts/relay_host.h"

namespace ringhunt {

class LiveTrace final : public RelayHost {
 public:
  // `line` receives each trace line, without its line feed, as it happens.
  LiveTrace(Host& inner, std::function<void(std::string_view)> line);

  // "end T" at the tick the program ended through its own end.
  void end();
  // "limit T" for a game ended otherwise (a closed window, a signal, a lost display), T the
  // tick after the last one the game reached: the last line of the replay stopped there
  // (--max-ticks T), which gives the same frames.
  void cutShort();

  void frameStarting() override;
  void frameEnded(const FrameReport& report) override;

 private:
  std::function<void(std::string_view)> line_;
  FrameTracer frames_;
};

}  // namespace ringhunt

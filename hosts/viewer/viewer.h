// The viewer of a recording: its controls (pause, one tick on, speeds from a quarter to
// sixteen times, the next or previous kill or death, the start, a tenth of the way at a
// time) over a Timeline, and the viewer run on any real-time host, which shows the picture,
// paces the ticks and hands over the keys. The picture is the game's own; what the viewer
// says about it goes beside it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "hosts/viewer/timeline.h"
#include "platform/host.h"

namespace ringhunt {

class ViewerControls {
 public:
  // The speeds, in quarter ticks a tick: 1/4, 1/2, 1, 2, 4, 8 and 16 times the game's.
  static constexpr int kSpeeds = 7;

  ViewerControls(Timeline& timeline, std::uint64_t startTick);

  // A key as the layer's key strings give it; false when it ends the viewer (Esc).
  bool key(const KeyString& key);
  // One tick of the host's clock: the recording moves on at the speed unless paused; it
  // stops, paused, at its end.
  void tickPassed();

  // Shows `tick` (at most the end) next, paused or not as before: the page's progress bar.
  void seek(std::uint64_t tick);

  std::uint64_t tick() const { return quarters_ / 4; }
  bool paused() const { return paused_; }
  // "1/4x" to "16x".
  std::string speedText() const;
  // What goes beside the picture: "tick 1234  1:07  score 5  2x  paused".
  std::string status() const;

 private:
  Timeline& timeline_;
  std::uint64_t quarters_;
  int speed_ = 2;  // 1x
  bool paused_ = false;
};

// Shows the recording on `host` from `startTick` with the controls, until Esc or the host
// ends it (a closed window); `status` is told the text beside the picture each time it
// changes. Returns the exit status: 0, or the host's.
int runViewer(Host& host, Timeline& timeline, std::uint64_t startTick,
              const std::function<void(std::string_view)>& status);

}  // namespace ringhunt

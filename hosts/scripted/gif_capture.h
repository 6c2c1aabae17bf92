// The pictures of a run in virtual time, for its animated GIF: the screen as it stands each
// time the clock moves on from tick T to T + 1, standing for hundredths(T + 1) -
// hundredths(T), and the death sweep as the window shows it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hosts/session/relay_host.h"

namespace ringhunt {

class GifCapture final : public RelayHost {
 public:
  // `picture` receives the screen and the hundredths it stands.
  GifCapture(Host& inner, std::function<void(const Screen&, std::uint32_t)> picture);

  Status openDisplay(const Screen& screen) override;
  void holdEmptyPoll(KeySink& keys) override;
  bool waitOneTick(KeySink& keys) override;
  void sweepRowDone(int y) override;

 private:
  // Called around each wait: the picture goes out when the clock moved on, and also when
  // the tick limit stops the run as the clock would move on.
  template <typename Wait>
  auto captureAround(Wait wait);
  void tickEnds(std::uint32_t tickOfDay);

  std::function<void(const Screen&, std::uint32_t)> picture_;
  // The buffer handed to openDisplay, or null before it.
  const Screen* screen_ = nullptr;
  int lastSweepPicture_ = -1;
};

}  // namespace ringhunt

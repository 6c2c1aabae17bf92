// Pictures at the clock's moves and the sweep's rows.
#include "hosts/scripted/gif_capture.h"

#include "hosts/realtime/sweep_pictures.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/clock.h"

namespace ringhunt {
// Passes a run's calls on to the inner host and sends out a picture with the time it stands. Waits
// go through captureAround, which compares the tick before and after; sweep rows are timed by the
// sweep's own schedule. The screen must have come through openDisplay, else ticks show black and
// the sweep nothing.
GifCapture::GifCapture(Host& inner, std::function<void(const Screen&, std::uint32_t)> picture)
    : RelayHost(inner), picture_(std::move(picture)) {}

Status GifCapture::openDisplay(const Screen& screen) {
  screen_ = &screen;
  return RelayHost::openDisplay(screen);
}

void GifCapture::tickEnds(std::uint32_t tickOfDay) {
  const std::uint32_t next = (tickOfDay + 1) % kTicksPerDay;
  // At the day's last tick next is 0, so a day is added first to keep the unsigned difference from
  // wrapping.
  const std::uint32_t stands =
      (hundredthsForTick(next) + kHundredthsPerDay - hundredthsForTick(tickOfDay)) %
      kHundredthsPerDay;
  picture_(screen_ != nullptr ? *screen_ : blackScreen(), stands);
}

template <typename Wait>
auto GifCapture::captureAround(Wait wait) {
  const std::uint32_t before = tickOfDay();
  try {
    auto result = wait();
    if (tickOfDay() != before) tickEnds(before);
    return result;
  } catch (const TickLimitReached&) {
    tickEnds(before);
    throw;
  }
}

void GifCapture::holdEmptyPoll(KeySink& keys) {
  captureAround([&] {
    RelayHost::holdEmptyPoll(keys);
    // Only gives captureAround a result to hold.
    return true;
  });
}

bool GifCapture::waitOneTick(KeySink& keys) {
  return captureAround([&] { return RelayHost::waitOneTick(keys); });
}

void GifCapture::sweepRowDone(int y) {
  RelayHost::sweepRowDone(y);
  if (y == 0) lastSweepPicture_ = -1;
  if (!sweepPictureAfterRow(y) || screen_ == nullptr) return;
  // A picture stands from the end of the previous one, the first from the sweep's start.
  const std::uint32_t began = lastSweepPicture_ < 0 ? 0 : sweepPictureEnds(lastSweepPicture_);
  picture_(*screen_, sweepPictureEnds(y) - began);
  lastSweepPicture_ = y;
}

}  // namespace ringhunt

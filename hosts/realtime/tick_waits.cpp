// Waiting for tick boundaries on the host's clock while its events are read, and for the
// sweep's pictures.
#include "hosts/realtime/tick_waits.h"

#include "hosts/realtime/sweep_pictures.h"

namespace ringhunt {

void TickWaits::start(std::optional<std::uint32_t> tickOfDay) {
  schedule_.emplace(clock_.nowNs(),
                    tickOfDay ? secondsIntoTick(*tickOfDay) : clock_.secondsOfDay());
}

TickSchedule& TickWaits::schedule() {
  // A wait before the start lays the grid then, rather than reading one that is not there.
  if (!schedule_) start();
  return *schedule_;
}

void TickWaits::displayOpened() { schedule().passOverStart(clock_.nowNs()); }

bool TickWaits::presentFits(const TickSchedule::Due& due) {
  // If not, the picture is shown just after the boundary, still well within a frame of the
  // change.
  return due.passed || due.atNs - clock_.nowNs() > timing_.presentLeadNs;
}

bool TickWaits::waitUntil(std::int64_t deadline, WaitingWindow& window, KeySink& keys,
                          OnKeyDown onKey) {
  bool delivered = false;
  for (;;) {
    window.presentIfWanted();
    delivered |= window.pumpEvents(keys);
    if (delivered && onKey == OnKeyDown::kEndWait) return true;
    const std::int64_t left = deadline - clock_.nowNs();
    if (left <= 0) return delivered;
    const std::int64_t eventWaitMs = (left - timing_.preciseStretchNs) / kNsPerMs;
    if (eventWaitMs >= 1) {
      delivered |= window.waitForEvent(static_cast<int>(eventWaitMs), keys);
      continue;
    }
    // No events are read after the last stretch: a host's event handling may now and then
    // do work of its own (SDL keeps the screensaver off every 30 s), which must not make
    // the tick late. Key-downs of these last milliseconds come with the game's next poll.
    clock_.sleepUntil(deadline);
    if (clock_.nowNs() >= deadline) return delivered;  // else a signal woke it
  }
}

void TickWaits::countTick(const TickSchedule::Due& due, bool waited) {
  ringhunt::countTick(figures_, *schedule_, due,
                      waited ? std::optional(clock_.nowNs() - due.atNs) : std::nullopt);
}

void TickWaits::holdEmptyPoll(WaitingWindow& window, KeySink& keys) {
  const TickSchedule::Due due = schedule().nextDue(clock_.nowNs());
  const bool presentFirst = presentFits(due);
  if (presentFirst) window.present();
  if (due.passed) {
    countTick(due, false);
  } else if (!waitUntil(due.atNs, window, keys, OnKeyDown::kEndWait)) {
    countTick(due, true);
  }
  if (!presentFirst) window.present();
}

bool TickWaits::waitOneTick(WaitingWindow& window, KeySink& keys) {
  const TickSchedule::Due due = schedule().nextDue(clock_.nowNs());
  const bool presentFirst = presentFits(due);
  if (presentFirst) window.present();
  const bool delivered =
      due.passed ? window.pumpEvents(keys) : waitUntil(due.atNs, window, keys, OnKeyDown::kWaitOn);
  countTick(due, !due.passed);
  if (!presentFirst) window.present();
  return delivered;
}

void TickWaits::sweepRowDone(WaitingWindow& window, int y) {
  if (y == 0) sweepStartNs_ = clock_.nowNs();
  if (!sweepPictureAfterRow(y)) return;
  window.present();
  clock_.sleepUntil(sweepPictureEndsNs(sweepStartNs_, y));
  schedule().hostPaced(sweepStartNs_, clock_.nowNs());
  window.sweepPictureShown();
}

}  // namespace ringhunt

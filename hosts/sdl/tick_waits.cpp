// Waiting for tick boundaries on the monotonic clock while the window's events are read.
#include "hosts/sdl/tick_waits.h"

#include <cerrno>
#include <system_error>

namespace ringhunt {
namespace {

// SDL waits for events in whole milliseconds, counted on its own millisecond clock, so it
// may wake a millisecond after the time asked; the last stretch before a tick boundary is
// slept on the monotonic clock itself.
constexpr std::int64_t kPreciseStretchNs = 3 * kNsPerMs;
// A whole new picture takes about a millisecond to scale and hand to the X server.
constexpr std::int64_t kPresentLeadNs = 5 * kNsPerMs;

// Whether a picture can be shown before `due` without making it late; if not, it is shown
// just after, still well within a frame of the change.
bool presentFits(const TickSchedule::Due& due) {
  return due.passed || due.atNs - monotonicNs() > kPresentLeadNs;
}

}  // namespace

std::optional<std::int64_t> readClockNs(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return std::nullopt;
  return std::int64_t{ts.tv_sec} * kNsPerSecond + ts.tv_nsec;
}

double localSecondsOfDay() {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return 0;
  tm local{};
  if (localtime_r(&ts.tv_sec, &local) == nullptr) return 0;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(ts.tv_nsec) / 1e9;
}

void TickWaits::start(std::optional<std::uint32_t> tickOfDay) {
  schedule_.emplace(monotonicNs(), tickOfDay ? secondsIntoTick(*tickOfDay) : localSecondsOfDay());
}

TickSchedule& TickWaits::schedule() {
  // A wait before the start lays the grid then, rather than reading one that is not there.
  if (!schedule_) start();
  return *schedule_;
}

bool TickWaits::waitUntil(std::int64_t deadline, WaitingWindow& window, KeySink& keys,
                          bool endOnKeyDown) {
  bool delivered = false;
  for (;;) {
    window.presentIfWanted();
    delivered |= window.pumpEvents(keys);
    if (delivered && endOnKeyDown) return true;
    const std::int64_t left = deadline - monotonicNs();
    if (left <= 0) return delivered;
    const std::int64_t eventWaitMs = (left - kPreciseStretchNs) / kNsPerMs;
    if (eventWaitMs >= 1) {
      delivered |= window.waitForEvent(static_cast<int>(eventWaitMs), keys);
      continue;
    }
    // No events are read after the last stretch: SDL's pump now and then does work of its
    // own (every 30 s it keeps the screensaver off), which must not make the tick late.
    // Key-downs of these last milliseconds come with the game's next poll.
    sleepUntil(deadline);
    if (monotonicNs() >= deadline) return delivered;  // else a signal woke it
  }
}

void TickWaits::countTick(const TickSchedule::Due& due, bool waited) {
  ringhunt::countTick(figures_, *schedule_, due,
                      waited ? std::optional(monotonicNs() - due.atNs) : std::nullopt);
}

void TickWaits::holdEmptyPoll(WaitingWindow& window, KeySink& keys) {
  const TickSchedule::Due due = schedule().nextDue(monotonicNs());
  const bool presentFirst = presentFits(due);
  if (presentFirst) window.present();
  if (due.passed) {
    countTick(due, false);
  } else if (!waitUntil(due.atNs, window, keys, true)) {
    countTick(due, true);
  }
  if (!presentFirst) window.present();
}

bool TickWaits::waitOneTick(WaitingWindow& window, KeySink& keys) {
  const TickSchedule::Due due = schedule().nextDue(monotonicNs());
  const bool presentFirst = presentFits(due);
  if (presentFirst) window.present();
  const bool delivered =
      due.passed ? window.pumpEvents(keys) : waitUntil(due.atNs, window, keys, false);
  countTick(due, !due.passed);
  if (!presentFirst) window.present();
  return delivered;
}

}  // namespace ringhunt

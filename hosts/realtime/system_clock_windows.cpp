// The monotonic clock on Windows: the performance counter, and a sleep on a high-resolution
// waitable timer, alone or with the thread's message queue.
#include "hosts/realtime/system_clock.h"

#include "hosts/realtime/waitable_timer_clock.h"

namespace ringhunt {

std::int64_t monotonicNs() { return WaitableTimerClock::nowNs(); }

// A timer of its own for each sleep: a sleep is at most a tick, and the timer's making costs
// microseconds.
void sleepUntil(std::int64_t deadline) {
  WaitableTimerClock clock;
  clock.sleepUntil(deadline);
}

bool sleepUntilInput(std::int64_t deadline) {
  WaitableTimerClock clock;
  clock.sleepUntilInput(deadline);
  return true;
}

}  // namespace ringhunt

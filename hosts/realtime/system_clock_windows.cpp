// The monotonic clock on Windows: the performance counter, and a sleep on a high-resolution
// waitable timer, alone or with the thread's message queue.
#include "hosts/realtime/system_clock.h"

#include "hosts/realtime/waitable_timer_clock.h"

namespace ringhunt {

std::int64_t monotonicNs() { return WaitableTimerClock::nowNs(); }

// A timer of its own for each sleep of the free function: its callers sleep seldom.
void sleepUntil(std::int64_t deadline) {
  WaitableTimerClock clock;
  clock.sleepUntil(deadline);
}

// The clock's sleeps, several a tick, share one timer: each making and closing of one is a
// round trip to the system (under Wine, to its server).
struct SystemClock::Timer {
  WaitableTimerClock clock;
};
SystemClock::SystemClock() : timer_(std::make_unique<Timer>()) {}
SystemClock::~SystemClock() = default;

void SystemClock::sleepUntil(std::int64_t deadlineNs) { timer_->clock.sleepUntil(deadlineNs); }

bool SystemClock::sleepUntilInput(std::int64_t deadlineNs) {
  timer_->clock.sleepUntilInput(deadlineNs);
  return true;
}

}  // namespace ringhunt

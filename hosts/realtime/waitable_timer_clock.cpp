// The performance counter and the waitable timer. The timer is set to a relative wait: the
// counter and the timer's own absolute time are different clocks, and only the counter's
// moments are known to the caller.
#include "hosts/realtime/waitable_timer_clock.h"

#include <windows.h>

namespace ringhunt {
namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kNsPerTimerUnit = 100;

}  // namespace

WaitableTimerClock::WaitableTimerClock() {
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
  highResolution_ = timer_ != nullptr;
  if (timer_ == nullptr) {
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    periodRaised_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  }
}

WaitableTimerClock::~WaitableTimerClock() {
  if (timer_ != nullptr) CloseHandle(timer_);
  if (periodRaised_) timeEndPeriod(1);
}

std::int64_t WaitableTimerClock::nowNs() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER count{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  const std::int64_t seconds = count.QuadPart / frequency.QuadPart;
  const std::int64_t rest = count.QuadPart % frequency.QuadPart;
  return seconds * kNsPerSecond + rest * kNsPerSecond / frequency.QuadPart;
}

void WaitableTimerClock::sleepUntil(std::int64_t deadlineNs) {
  const std::int64_t left = deadlineNs - nowNs();
  if (left <= 0) return;
  LARGE_INTEGER due{};
  due.QuadPart = -((left + kNsPerTimerUnit - 1) / kNsPerTimerUnit);  // negative: relative
  if (timer_ != nullptr && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) != 0) {
    WaitForSingleObject(timer_, INFINITE);
    return;
  }
  Sleep(static_cast<DWORD>((left + 999'999) / 1'000'000));
}

// The message queue and the timer in one wait, so a key wakes it at once and the deadline
// holds to the timer's precision; a window's own message wait is timed in the system's
// coarse timer units (about 10 ms under Wine whatever is asked). MWMO_INPUTAVAILABLE also
// wakes for input already in the queue but not read yet.
void WaitableTimerClock::sleepUntilInput(std::int64_t deadlineNs) {
  const std::int64_t left = deadlineNs - nowNs();
  if (left <= 0) return;
  LARGE_INTEGER due{};
  due.QuadPart = -((left + kNsPerTimerUnit - 1) / kNsPerTimerUnit);
  if (timer_ != nullptr && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) != 0) {
    HANDLE timer = timer_;
    MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    CancelWaitableTimer(timer_);
    return;
  }
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>((left + 999'999) / 1'000'000),
                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace ringhunt

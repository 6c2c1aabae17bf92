// A clock for real-time pacing on Windows: now from the performance counter, in nanoseconds,
// and a sleep until a moment on it on a high-resolution waitable timer (or, where the system
// has none, an ordinary one with the timer period raised to a millisecond meanwhile), which
// input for the thread's windows may end early.
#pragma once
#include <cstdint>

namespace ringhunt {

class WaitableTimerClock {
 public:
  WaitableTimerClock();
  ~WaitableTimerClock();
  WaitableTimerClock(const WaitableTimerClock&) = delete;
  WaitableTimerClock& operator=(const WaitableTimerClock&) = delete;

  // Nanoseconds on the performance counter, which never goes back.
  static std::int64_t nowNs();
  // Returns at `deadlineNs` on nowNs's clock or soon after; at once when it has passed.
  void sleepUntil(std::int64_t deadlineNs);
  // As sleepUntil, but returns as soon as input arrives in this thread's message queue (or
  // is waiting there, unread).
  void sleepUntilInput(std::int64_t deadlineNs);
  // Whether the timer is the high-resolution kind.
  bool highResolution() const { return highResolution_; }

 private:
  void* timer_ = nullptr;  // the timer's HANDLE
  bool highResolution_ = false;
  bool periodRaised_ = false;
};

}  // namespace ringhunt

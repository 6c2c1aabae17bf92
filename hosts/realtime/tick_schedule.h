// The real-time rules clock: a fixed grid of PC timer tick boundaries on the monotonic
// clock, laid so that the count starts at the local time of day. Each wait counts one tick,
// never more: boundaries that passed while the program computed, or while the host paced a
// picture of its own, are dropped, not caught up.
// Pure arithmetic on nanoseconds, so it is tested without a clock.
#pragma once
#include <cstdint>

namespace ringhunt {

// The time-of-day tick count for `seconds` since local midnight (0 <= seconds < 86400):
// floor(seconds * 1193182 / 65536), reduced modulo 1573040 (the last 0.12 s of a day count
// from 0 again, as the PC's timer does after its count of 1573040).
std::uint32_t tickForSecondsOfDay(double seconds);

// A time of day half-way into tick `tickOfDay` (0 to 1573039), in seconds since midnight:
// a count started there starts at that tick and reaches the next in half a tick.
double secondsIntoTick(std::uint32_t tickOfDay);

// Nanoseconds from the grid's origin to boundary `index`: floor(index * 65536e9 / 1193182),
// exact for any index a run can reach, so the grid never drifts.
std::int64_t tickBoundaryOffsetNs(std::uint64_t index);

class TickSchedule {
 public:
  // `nowNs` is the monotonic time at start, `secondsOfDay` the local time of day at that
  // moment; the first boundary falls where the time of day reaches its next tick.
  TickSchedule(std::int64_t nowNs, double secondsOfDay);

  // What a wait that starts at `nowNs` is to do.
  struct Due {
    std::uint64_t index;    // the boundary the wait counts
    std::int64_t atNs;      // its monotonic time
    bool passed;            // already behind `nowNs`: count it at once
    std::uint64_t dropped;  // boundaries passed before it that are never counted
    // Of those, the ones that passed while the host paced a picture (hostPaced): no stall.
    std::uint64_t paced = 0;
  };
  Due nextDue(std::int64_t nowNs) const;

  // The host spent `fromNs` to `toNs` pacing a picture the rules draw in no time (the death
  // sweep, shown over one second): boundaries in that span that the next wait drops are
  // paced, not stalled. Only the latest span counts.
  void hostPaced(std::int64_t fromNs, std::int64_t toNs);

  // Counts the one tick of `due`: the time-of-day count moves on by one, 0 after 1573039.
  void count(const Due& due);

  // Before the first tick is counted: the boundaries up to `nowNs` passed while the host got
  // ready (its display opening), so they are passed over, neither counted nor dropped, and
  // the first wait waits for the next one. Once a tick has been counted it does nothing: a
  // stall then is one.
  void passOverStart(std::int64_t nowNs);

  std::uint32_t tickOfDay() const { return tickOfDay_; }
  std::int64_t boundaryNs(std::uint64_t index) const {
    return originNs_ + tickBoundaryOffsetNs(index);
  }

 private:
  // The last boundary at or before `nowNs`.
  std::uint64_t indexAt(std::int64_t nowNs) const;

  std::int64_t originNs_;
  std::uint64_t lastIndex_ = 0;  // the boundary the last counted tick stands for
  std::uint32_t tickOfDay_;
  bool counted_ = false;
  // The boundaries of the latest hostPaced span, first to last; none when first > last.
  std::uint64_t pacedFirst_ = 1, pacedLast_ = 0;
};

}  // namespace ringhunt

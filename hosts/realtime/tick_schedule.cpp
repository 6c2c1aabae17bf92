// Tick boundaries in whole nanoseconds, and the choice of the boundary a wait counts.
#include "hosts/realtime/tick_schedule.h"

#include <algorithm>
#include <cmath>

#include "platform/host.h"

namespace ringhunt {
namespace {

// 65536e9 / 1193182 ns = 32768e9 / 596591 ns = 54925401 + 92009 / 596591 ns.
constexpr std::int64_t kWholeNs = 54925401;
constexpr std::uint64_t kRemainder = 92009;
constexpr std::uint64_t kDivisor = 596591;

}  // namespace

std::uint32_t tickForSecondsOfDay(double seconds) {
  // Written as a negation so that a NaN also gives 0.
  if (!(seconds > 0)) return 0;
  const double ticks = std::floor(seconds * 1193182.0 / 65536.0);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) % kTicksPerDay);
}

std::int64_t tickBoundaryOffsetNs(std::uint64_t index) {
  // Whole and fractional parts are multiplied apart, so the product stays small and exact: index 7
  // gives 384477807 + 644063 / 596591 = 384477808.
  return static_cast<std::int64_t>(index) * kWholeNs +
         static_cast<std::int64_t>(index * kRemainder / kDivisor);
}

double secondsIntoTick(std::uint32_t tickOfDay) { return (tickOfDay + 0.5) * 65536.0 / 1193182.0; }

TickSchedule::TickSchedule(std::int64_t nowNs, double secondsOfDay)
    : tickOfDay_(tickForSecondsOfDay(secondsOfDay)) {
  const double ticks = secondsOfDay > 0 ? secondsOfDay * 1193182.0 / 65536.0 : 0.0;
  const double intoTick = ticks - std::floor(ticks);  // 0 <= intoTick < 1
  // Boundary 0 is the start of the current tick, at or before now. Half-way into a tick, the
  // origin lies 27462700 ns back and boundary 1 is the first to wait for.
  originNs_ = nowNs - static_cast<std::int64_t>(intoTick * static_cast<double>(kWholeNs));
}

std::uint64_t TickSchedule::indexAt(std::int64_t nowNs) const {
  if (nowNs < originNs_) return 0;
  const auto elapsed = static_cast<double>(nowNs - originNs_);
  auto index = static_cast<std::uint64_t>(elapsed / (static_cast<double>(kWholeNs) + 0.154));
  // The estimate is off by at most one either way; settle it exactly.
  while (index > 0 && boundaryNs(index) > nowNs) --index;
  while (boundaryNs(index + 1) <= nowNs) ++index;
  return index;
}

TickSchedule::Due TickSchedule::nextDue(std::int64_t nowNs) const {
  const std::uint64_t reached = indexAt(nowNs);
  // Nothing new has passed, so the wait is for the boundary after the last one counted.
  if (reached <= lastIndex_) {
    return {lastIndex_ + 1, boundaryNs(lastIndex_ + 1), false, 0};
  }
  // The dropped boundaries are lastIndex_ + 1 to reached - 1.
  const std::uint64_t first = std::max(lastIndex_ + 1, pacedFirst_);
  // The overlap of the dropped boundaries with the paced span. With lastIndex_ 10 and reached 13,
  // boundaries 11 and 12 are dropped; a span of 12 to 15 makes one of them paced.
  const std::uint64_t last = std::min(reached - 1, pacedLast_);
  const std::uint64_t paced = first <= last ? last - first + 1 : 0;
  return {reached, boundaryNs(reached), true, reached - lastIndex_ - 1, paced};
}

void TickSchedule::hostPaced(std::int64_t fromNs, std::int64_t toNs) {
  const std::uint64_t before = indexAt(fromNs);
  // A boundary exactly at fromNs belongs to the span. If none falls inside, first ends up one past
  // last, which means empty.
  pacedFirst_ = boundaryNs(before) >= fromNs ? before : before + 1;
  pacedLast_ = indexAt(toNs);
}

void TickSchedule::count(const Due& due) {
  // The index jumps over dropped boundaries while the time of day moves by one, so the two drift
  // apart after a stall.
  lastIndex_ = due.index;
  counted_ = true;
  tickOfDay_ = tickOfDay_ + 1 == kTicksPerDay ? 0 : tickOfDay_ + 1;
}

void TickSchedule::passOverStart(std::int64_t nowNs) {
  // The maximum keeps an earlier nowNs from moving the index back.
  if (!counted_) lastIndex_ = std::max(lastIndex_, indexAt(nowNs));
}

}  // namespace ringhunt

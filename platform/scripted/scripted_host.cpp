// Virtual time: the clock, the delivery of scripted key-downs and the frame trace lines.
#include "platform/scripted/scripted_host.h"

#include <libdeflate.h>

#include <cstdio>

#include "platform/screen.h"

namespace ringhunt {

// Keeps time as a counter that moves only in advance(), so a run follows its script and not the
// machine's speed. Both waits go through advance(), which steps the clock and then hands over the
// events now due by way of deliverDue(). frameStarting() stores the number and tick that
// frameEnded() later prints, beside a checksum of the picture openDisplay() was given.
ScriptedHost::ScriptedHost(std::vector<ScriptEvent> events, std::uint32_t startTick,
                           std::uint64_t maxTicks)
    : events_(std::move(events)), startTick_(startTick), maxTicks_(maxTicks) {}

void ScriptedHost::programStarting(KeySink& keys) {
  if (maxTicks_ == 0) throw TickLimitReached{0};
  deliverDue(keys);
}

std::optional<std::string> ScriptedHost::openDisplay(const Screen& screen) {
  screen_ = &screen;
  return std::nullopt;
}

std::uint32_t ScriptedHost::tickOfDay() const {
  return static_cast<std::uint32_t>((startTick_ + ticks_) % kTicksPerDay);
}

void ScriptedHost::holdEmptyPoll(KeySink& keys) { advance(keys); }

bool ScriptedHost::waitOneTick(KeySink& keys) { return advance(keys); }

// A headless run never stops to ask for a key.
void ScriptedHost::reportFatal(std::string_view report) {
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
}

bool ScriptedHost::advance(KeySink& keys) {
  // Thrown before the step: with maxTicks_ 5 the clock gets no further than 4, the exception
  // carries 5, and events at tick 5 stay undelivered.
  if (ticks_ + 1 >= maxTicks_) throw TickLimitReached{ticks_ + 1};
  ++ticks_;
  return deliverDue(keys);
}

bool ScriptedHost::deliverDue(KeySink& keys) {
  bool any = false;
  // nextEvent_ only moves forward, so events must be sorted by tick; an early one placed after a
  // later one would wait behind it.
  while (nextEvent_ < events_.size() && events_[nextEvent_].tick <= ticks_) {
    keys.keyDown(events_[nextEvent_].key);
    ++nextEvent_;
    any = true;
  }
  return any;
}

void ScriptedHost::frameStarting() {
  ++frameNumber_;
  frameStartTick_ = ticks_;
}

void ScriptedHost::frameEnded(const FrameReport& r) {
  if (!traceLine_) return;
  char line[96];
  const int length =
      std::snprintf(line, sizeof line, "frame %llu %llu %d %d %d %d %d %c %08x",
                    static_cast<unsigned long long>(frameNumber_),
                    static_cast<unsigned long long>(frameStartTick_), r.ringX, r.ringY, r.health,
                    r.score, r.direction, r.outcome, screen_ ? screenCrc(*screen_) : 0u);
  traceLine_({line, static_cast<std::size_t>(length)});
}

std::uint32_t screenCrc(const Screen& screen) {
  return libdeflate_crc32(0, screen.pixels.data(), screen.pixels.size());
}

}  // namespace ringhunt

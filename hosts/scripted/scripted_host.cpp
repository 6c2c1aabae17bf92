// Virtual time: the clock and the delivery of key-downs as it reaches their ticks.
#include "hosts/scripted/scripted_host.h"

#include "hosts/native/terminal_report.h"

namespace ringhunt {

// Runs the program on a counted clock that moves only when the program waits. Both kinds of wait
// go through advance(), which checks the limit, moves the clock, calls the watcher and then
// delivers the new tick's keys. Tick 0 has no advance, so programStarting delivers its keys.
bool ScriptKeys::deliver(std::uint64_t tick, KeySink& keys) {
  return deliverDue(events_, next_, tick, keys);
}

// keys_ refers into script_, so script_ must stay declared before it.
ScriptedHost::ScriptedHost(ScriptEvents events, std::uint32_t startTick, std::uint64_t maxTicks)
    : script_(std::in_place, std::move(events)),
      keys_(*script_),
      startTick_(startTick),
      maxTicks_(maxTicks) {}

ScriptedHost::ScriptedHost(KeySupply& keys, std::uint32_t startTick, std::uint64_t maxTicks)
    : keys_(keys), startTick_(startTick), maxTicks_(maxTicks) {}

bool SharedScriptKeys::deliver(std::uint64_t tick, KeySink& keys) {
  return deliverDue(events_, next_, tick, keys);
}

ScriptedHost::ScriptedHost(KeySupply& keys, std::uint32_t startTick, std::uint64_t maxTicks,
                           Resumed at)
    : keys_(keys), startTick_(startTick), maxTicks_(maxTicks), ticks_(at.ticks), resumed_(true) {}

void ScriptedHost::programStarting(KeySink& keys) {
  if (resumed_) return;
  if (maxTicks_ == 0) throw TickLimitReached{0};
  keys_.deliver(0, keys);
}

Status ScriptedHost::openDisplay(const Screen& screen) {
  screen_ = &screen;
  return {};
}

std::uint32_t ScriptedHost::tickOfDay() const {
  return static_cast<std::uint32_t>((startTick_ + ticks_) % kTicksPerDay);
}

void ScriptedHost::holdEmptyPoll(KeySink& keys) { advance(keys); }

bool ScriptedHost::waitOneTick(KeySink& keys) { return advance(keys); }

// A headless run never stops to ask for a key.
void ScriptedHost::reportFatal(std::string_view report) { writeFatalReport(report); }

bool ScriptedHost::advance(KeySink& keys) {
  // With a limit of 3 the clock reaches 1 and 2; the third call throws with tick 3 and leaves
  // ticks_ at 2.
  if (ticks_ + 1 >= maxTicks_) throw TickLimitReached{ticks_ + 1};
  ++ticks_;
  if (tickWatcher_) tickWatcher_(ticks_);
  return keys_.deliver(ticks_, keys);
}

}  // namespace ringhunt

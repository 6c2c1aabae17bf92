// Counting the session's ticks as the waits return to the game.
#include "hosts/session/session_clock.h"

#include <exception>

#include "hosts/session/relay_host.h"

namespace ringhunt {
namespace {

// Keeps the session's tick count from above the other hosts. A wait or held poll first runs
// through the hosts beneath, and only as it returns is the clock read and the count moved, so a
// playback below still sees the old count. A wait left by an exception changes nothing.
class CountingHost final : public RelayHost {
 public:
  CountingHost(Host& inner, TickCount& count, const std::function<void(std::uint64_t)>& counted)
      : RelayHost(inner), count_(count), counted_(counted) {}

  void programStarting(KeySink& keys) override {
    RelayHost::programStarting(keys);
    // Reset in place, because other pieces hold references to this object; a count used before
    // begins again at 0.
    count_ = TickCount();
    count_.start(tickOfDay());
    if (counted_) counted_(0);
  }
  void holdEmptyPoll(KeySink& keys) override {
    const Returning returning{*this};
    RelayHost::holdEmptyPoll(keys);
  }
  bool waitOneTick(KeySink& keys) override {
    const Returning returning{*this};
    return RelayHost::waitOneTick(keys);
  }

 private:
  // Observes the clock as a wait returns, unless it returns by an exception.
  struct Returning {
    CountingHost& host;
    int unwinding = std::uncaught_exceptions();
    ~Returning() {
      // Compared with the number at entry, not with zero, so a wait made while an earlier
      // exception unwinds still counts.
      if (std::uncaught_exceptions() == unwinding) host.observe();
    }
  };
  void observe() {
    const std::uint64_t before = count_.ticks();
    count_.observe(tickOfDay());
    // A wait that moved no tick stays silent. This runs inside a destructor, so counted_ must not
    // throw.
    if (counted_ && count_.ticks() != before) counted_(count_.ticks());
  }

  TickCount& count_;
  const std::function<void(std::uint64_t)>& counted_;
};

}  // namespace

ProgramEnd runCounted(Host& host, TickCount& count, std::optional<Layer>& layer,
                      GameObserver& observer,
                      const std::function<void(std::uint64_t)>& ticksCounted,
                      const ProgramOnLayer& program) {
  CountingHost counting(host, count, ticksCounted);
  if (program) {
    return runToEnd(counting, layer, [&](Layer& built) { program(built, observer); });
  }
  return runProgramToEnd(counting, layer, observer);
}

}  // namespace ringhunt

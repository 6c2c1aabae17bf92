// A host in virtual time, for the replay tool, the soak and the tests. Its limits: there is
// no display (the screen is only kept), no wall clock (the clock stands still while the
// program computes and advances one tick per empty poll or pause tick), and key-downs arrive
// only when the clock reaches a new tick: a script's in script order, or those a key supply
// makes up as the run goes.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/script.h"
#include "platform/host.h"

namespace ringhunt {

// Thrown when the clock would reach the tick limit; the run stops where it is.
struct TickLimitReached {
  std::uint64_t tick;
};

// Where a scripted host's key-downs come from. Asked once at program start (tick 0) and
// once each time the clock reaches a new tick, with the ticks since program start.
class KeySupply {
 public:
  virtual ~KeySupply() = default;
  // Hands over the key-downs due at `tick`; true when it handed over any.
  virtual bool deliver(std::uint64_t tick, KeySink& keys) = 0;
};

// A script's key-downs, each once the clock has reached its tick.
class ScriptKeys final : public KeySupply {
 public:
  explicit ScriptKeys(ScriptEvents events) : events_(std::move(events)) {}
  bool deliver(std::uint64_t tick, KeySink& keys) override;

 private:
  ScriptEvents events_;
  std::size_t next_ = 0;
};

// A script's key-downs from its `next`th event on, the events owned elsewhere: for runs
// taken up part-way through one recording, many over the same events.
class SharedScriptKeys final : public KeySupply {
 public:
  SharedScriptKeys(const ScriptEvents& events, std::size_t next) : events_(events), next_(next) {}
  bool deliver(std::uint64_t tick, KeySink& keys) override;
  // The first event not yet handed over.
  std::size_t next() const { return next_; }

 private:
  const ScriptEvents& events_;
  std::size_t next_;
};

class ScriptedHost : public Host {
 public:
  static constexpr std::uint64_t kDefaultMaxTicks = 1000000;

  ScriptedHost(ScriptEvents events, std::uint32_t startTick,
               std::uint64_t maxTicks = kDefaultMaxTicks);
  // Key-downs from `keys`, which outlives the host.
  ScriptedHost(KeySupply& keys, std::uint32_t startTick, std::uint64_t maxTicks = kDefaultMaxTicks);
  // A run taken up at `ticks` since program start (below maxTicks): the clock stands there
  // and programStarting hands over nothing, the keys of that tick and before being the
  // resumed layer's already; `keys` goes on from the next event.
  struct Resumed {
    std::uint64_t ticks;
  };
  ScriptedHost(KeySupply& keys, std::uint32_t startTick, std::uint64_t maxTicks, Resumed at);
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  // Ticks since program start, T.
  std::uint64_t ticks() const { return ticks_; }
  // The buffer handed to openDisplay, or null before it.
  const Screen* screen() const { return screen_; }
  // Called with T each time the clock moves on, before that tick's events; it may throw to
  // stop the run (the replay tool stops so for a signal).
  void onTick(std::function<void(std::uint64_t)> watcher) { tickWatcher_ = std::move(watcher); }

  void programStarting(KeySink& keys) override;
  Status openDisplay(const Screen& screen) override;
  std::uint32_t tickOfDay() const override;
  void collectKeyDowns(KeySink&) override {}
  void holdEmptyPoll(KeySink& keys) override;
  bool waitOneTick(KeySink& keys) override;
  void closeDisplay() override {}
  void reportFatal(std::string_view report) override;

 private:
  // Moves the clock one tick and delivers that tick's events; true when any was delivered.
  bool advance(KeySink& keys);

  // Only a host made from a script has one: an empty deque still allocates, which a host made
  // for a key supply (the soak, measuring the heap) does not want.
  std::optional<ScriptKeys> script_;
  KeySupply& keys_;  // *script_ unless a supply was given
  std::uint32_t startTick_;
  std::uint64_t maxTicks_;
  std::uint64_t ticks_ = 0;
  bool resumed_ = false;
  const Screen* screen_ = nullptr;
  std::function<void(std::uint64_t)> tickWatcher_;
};

}  // namespace ringhunt

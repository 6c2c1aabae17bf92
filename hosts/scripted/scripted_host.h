// A host in virtual time, for the replay tool and the tests. Its limits: there is no
// display (the screen is only kept), no wall clock (the clock stands still while the program
// computes and advances one tick per empty poll or pause tick), and key-downs arrive only
// when the clock reaches their tick, in script order.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "formats/script.h"
#include "platform/host.h"

namespace ringhunt {

// Thrown when the clock would reach the tick limit; the run stops where it is.
struct TickLimitReached {
  std::uint64_t tick;
};

class ScriptedHost : public Host {
 public:
  static constexpr std::uint64_t kDefaultMaxTicks = 1000000;

  ScriptedHost(ScriptEvents events, std::uint32_t startTick,
               std::uint64_t maxTicks = kDefaultMaxTicks);

  // Ticks since program start, T.
  std::uint64_t ticks() const { return ticks_; }
  // The buffer handed to openDisplay, or null before it.
  const Screen* screen() const { return screen_; }
  // Receives each trace line "frame F T X Y H S D O CRC" (without its line feed). Unset, no
  // frame lines are made and no checksum is computed.
  void onTraceLine(std::function<void(std::string_view)> sink) { traceLine_ = std::move(sink); }
  // Called with T each time the clock moves on, before that tick's events; it may throw to
  // stop the run (the replay tool stops so for a signal).
  void onTick(std::function<void(std::uint64_t)> watcher) { tickWatcher_ = std::move(watcher); }

  void programStarting(KeySink& keys) override;
  std::optional<std::string> openDisplay(const Screen& screen) override;
  std::uint32_t tickOfDay() const override;
  void collectKeyDowns(KeySink&) override {}
  void holdEmptyPoll(KeySink& keys) override;
  bool waitOneTick(KeySink& keys) override;
  void closeDisplay() override {}
  void reportFatal(std::string_view report) override;
  void frameStarting() override;
  void frameEnded(const FrameReport& report) override;

 private:
  // Moves the clock one tick and delivers that tick's events; true when any was delivered.
  bool advance(KeySink& keys);
  bool deliverDue(KeySink& keys);

  ScriptEvents events_;
  std::size_t nextEvent_ = 0;
  std::uint32_t startTick_;
  std::uint64_t maxTicks_;
  std::uint64_t ticks_ = 0;
  const Screen* screen_ = nullptr;
  std::function<void(std::string_view)> traceLine_;
  std::function<void(std::uint64_t)> tickWatcher_;
  std::uint64_t frameNumber_ = 0;
  std::uint64_t frameStartTick_ = 0;
};

}  // namespace ringhunt

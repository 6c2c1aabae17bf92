// A host that passes every call on to another host: the base of the pieces that watch or
// feed a session (recording, live trace, playback, moving pictures) while the host beneath
// keeps the clock, the display and the keyboard.
#pragma once
#include <cstdint>
#include <exception>

#include "platform/host.h"

namespace ringhunt {

// Ticks since program start, counted from the rules clock: a wait counts at most one tick,
// so each change of the tick of day, midnight's fall back to 0 included, is one tick.
class TickCount {
 public:
  void start(std::uint32_t tickOfDay) { last_ = tickOfDay; }
  // Called after every wait with the rules clock as it then stands.
  void observe(std::uint32_t tickOfDay) {
    ticks_ += (tickOfDay + kTicksPerDay - last_) % kTicksPerDay;
    last_ = tickOfDay;
  }
  std::uint64_t ticks() const { return ticks_; }

 private:
  std::uint32_t last_ = 0;
  std::uint64_t ticks_ = 0;
};

// Passes every call on, and counts the ticks since program start as the waits beneath
// return. A wait that ends the program never returns to the game, so a tick it may have
// counted beneath is no tick of the game's.
class RelayHost : public Host {
 public:
  explicit RelayHost(Host& inner) : inner_(inner) {}

  void programStarting(KeySink& keys) override {
    inner_.programStarting(keys);
    count_.start(inner_.tickOfDay());
  }
  Status openDisplay(const Screen& screen) override {
    screen_ = &screen;
    return inner_.openDisplay(screen);
  }
  std::uint32_t tickOfDay() const override { return inner_.tickOfDay(); }
  void collectKeyDowns(KeySink& keys) override { inner_.collectKeyDowns(keys); }
  void holdEmptyPoll(KeySink& keys) override {
    const Observer observer{*this};
    inner_.holdEmptyPoll(keys);
  }
  bool waitOneTick(KeySink& keys) override {
    const Observer observer{*this};
    return inner_.waitOneTick(keys);
  }
  void closeDisplay() override { inner_.closeDisplay(); }
  void reportFatal(std::string_view report) override { inner_.reportFatal(report); }
  void sweepRowDone(int y) override { inner_.sweepRowDone(y); }

 protected:
  Host& inner() const { return inner_; }
  // Ticks since program start by the rules clock, as it stood when the last wait returned.
  std::uint64_t ticks() const { return count_.ticks(); }
  // The buffer handed to openDisplay, or null before it.
  const Screen* screen() const { return screen_; }

 private:
  struct Observer {
    RelayHost& relay;
    int unwinding = std::uncaught_exceptions();
    ~Observer() {
      if (std::uncaught_exceptions() == unwinding) relay.count_.observe(relay.inner_.tickOfDay());
    }
  };

  Host& inner_;
  TickCount count_;
  const Screen* screen_ = nullptr;
};

}  // namespace ringhunt

// A host that passes every call on to another host, and keeps nothing: the base of the
// pieces that watch or feed a session (recording, playback, moving pictures) while the host
// beneath keeps the clock, the display and the keyboard.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace ringhunt {

class RelayHost : public Host {
 public:
  explicit RelayHost(Host& inner) : inner_(inner) {}

  void programStarting(KeySink& keys) override { inner_.programStarting(keys); }
  Status openDisplay(const Screen& screen) override { return inner_.openDisplay(screen); }
  std::uint32_t tickOfDay() const override { return inner_.tickOfDay(); }
  void collectKeyDowns(KeySink& keys) override { inner_.collectKeyDowns(keys); }
  void holdEmptyPoll(KeySink& keys) override { inner_.holdEmptyPoll(keys); }
  bool waitOneTick(KeySink& keys) override { return inner_.waitOneTick(keys); }
  void closeDisplay() override { inner_.closeDisplay(); }
  void reportFatal(std::string_view report) override { inner_.reportFatal(report); }
  void sweepRowDone(int y) override { inner_.sweepRowDone(y); }

 private:
  Host& inner_;
};

}  // namespace ringhunt

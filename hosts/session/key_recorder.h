// Records the key-downs of a session as a script the replay tool plays back into the same
// game. A key-down belongs to the tick the rules clock shows when the host call that handed
// it over returns: a poll's keys to the tick of the poll, the keys of a wait that counts a
// tick to the tick it counts, which is where the replay's virtual time delivers them.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "hosts/relay_host.h"

namespace ringhunt {

class KeyRecorder final : public RelayHost {
 public:
  // `line` receives each line of the recording, without its line feed, as it happens; the
  // header names `version`, the program's.
  KeyRecorder(Host& inner, std::string_view version, std::function<void(std::string_view)> line);

  // The game ended other than through the program's end (a closed window, a signal, a lost
  // display): the recording says at which tick a replay stops with the same frames, the
  // tick after the last one the game reached. Key-downs of the host call that never
  // returned come just before it, at that tick, which the replay never delivers.
  void cutShort();

  void programStarting(KeySink& keys) override;
  void collectKeyDowns(KeySink& keys) override;
  void holdEmptyPoll(KeySink& keys) override;
  bool waitOneTick(KeySink& keys) override;
  void keyDownTaken(const KeyDown& key, KeyFate fate) override;

 private:
  // Holds the key-downs taken during one host call and writes them when it returns; a call
  // that ends the program leaves them to cutShort.
  struct HandOver {
    KeyRecorder& recorder;
    int unwinding = std::uncaught_exceptions();
    explicit HandOver(KeyRecorder& r) : recorder(r) { recorder.holding_ = true; }
    ~HandOver() {
      if (std::uncaught_exceptions() == unwinding) recorder.writeHeld(recorder.ticks());
    }
  };
  void writeHeld(std::uint64_t tick);

  std::string_view version_;
  std::function<void(std::string_view)> line_;
  std::vector<KeyDown> held_;
  bool holding_ = false;
};

}  // namespace ringhunt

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

#include "hosts/session/relay_host.h"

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

  // Ticks since program start, the count the recording's lines carry.
  std::uint64_t ticksSinceStart() const { return ticks(); }

  void programStarting(KeySink& keys) override;
  void collectKeyDowns(KeySink& keys) override;
  void holdEmptyPoll(KeySink& keys) override;
  bool waitOneTick(KeySink& keys) override;

 private:
  // Stands between the host beneath and the layer for one host call: passes each key-down
  // on and keeps it, whatever its fate (the replay works the fate out again), and writes
  // what it kept when the call returns; a call that ends the program leaves its keys to
  // cutShort.
  class RecordingKeys final : public KeySink {
   public:
    RecordingKeys(KeyRecorder& recorder, KeySink& layer) : recorder_(recorder), layer_(layer) {}
    RecordingKeys(const RecordingKeys&) = delete;
    RecordingKeys& operator=(const RecordingKeys&) = delete;
    ~RecordingKeys();
    KeyFate keyDown(const KeyDown& key) override;
    void write();
    void drop() { held_.clear(); }

   private:
    KeyRecorder& recorder_;
    KeySink& layer_;
    std::vector<KeyDown> held_;
    int unwinding_ = std::uncaught_exceptions();
  };

  std::string_view version_;
  std::function<void(std::string_view)> line_;
  // The key-downs of the host call that ended the program, for cutShort.
  std::vector<KeyDown> unwritten_;
};

}  // namespace ringhunt

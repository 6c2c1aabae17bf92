// The program's entry and outer loop: the opening text and its pause, games one after
// another, the two end screens and the play-again prompt.
#pragma once
#include <optional>
#include <vector>

#include "game/game_state.h"
#include "platform/layer.h"

namespace ringhunt {

// Watches the games from outside: the trace, a host's frame figures, the soak's checks.
// Each call comes between two steps of the program with no tick passing; an observer sees
// the state and the screen but changes neither, and it may end the run by throwing.
class GameObserver {
 public:
  virtual ~GameObserver() = default;
  // A game is set up (the ring placed at full health, the screen cleared) and its first
  // frame comes next.
  virtual void gameStarted(const GameState& /*state*/, const Screen& /*screen*/) {}
  // A frame begins.
  virtual void frameStarting() {}
  // A frame is over; after a win or a death the end screen comes next.
  virtual void frameEnded(const GameState& /*state*/, FrameOutcome /*outcome*/,
                          const Screen& /*screen*/) {}
};

// Shows every call to each observer added, in the order they were added.
class ObserverList final : public GameObserver {
 public:
  void add(GameObserver& observer) { observers_.push_back(&observer); }
  void gameStarted(const GameState& state, const Screen& screen) override {
    for (GameObserver* o : observers_) o->gameStarted(state, screen);
  }
  void frameStarting() override {
    for (GameObserver* o : observers_) o->frameStarting();
  }
  void frameEnded(const GameState& state, FrameOutcome outcome, const Screen& screen) override {
    for (GameObserver* o : observers_) o->frameEnded(state, outcome, screen);
  }

 private:
  std::vector<GameObserver*> observers_;
};

// Opens the screen, seeds the random source from the clock, shows the opening and plays
// until the player quits. Leaves only through endProgram (a ProgramExit).
[[noreturn]] void runProgram(Layer& layer);
// The same, with every game and frame shown to `observer`.
[[noreturn]] void runProgram(Layer& layer, GameObserver& observer);

// The program from between two frames of a game, as runProgram goes on from there: for a
// run taken up again from a copy of the layer's records and the game's state made at that
// point (a recording's viewer seeking). Leaves only through endProgram.
[[noreturn]] void resumeProgram(Layer& layer, GameState& state, GameObserver& observer);

// The program on a layer built over `host` in `layer`, to its end (runToEnd), every game and
// frame shown to `observer`.
inline ProgramEnd runProgramToEnd(Host& host, std::optional<Layer>& layer, GameObserver& observer) {
  return runToEnd(host, layer, [&observer](Layer& built) { runProgram(built, observer); });
}

// The seventeen coloured lines, then a pause of up to 50 seconds for a key.
void showOpening(Layer& layer);

// The win line, or the death sweep and the result line; then the prompt.
void endOfGame(GameState& state, FrameOutcome outcome, Layer& layer);

// Every black pixel turns red, about one in three light red, row by row from the top, with
// one random draw for each of the 201 x 321 positions (one row and column past the screen).
void deathSweep(Layer& layer);

// Polls until "y" (the hunters are reset and the screen cleared, and it returns for the next
// game), or "n" or Esc (endProgram). Capitals count as well.
void askPlayAgain(GameState& state, Layer& layer);

}  // namespace ringhunt

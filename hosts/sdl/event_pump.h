// The window's event pump: SDL's events read in order, key-downs handed to the layer with
// the text a character key typed, the game controllers that come and go and what they
// press, and what else the window must hear of (a close, a change of size or contents, the
// fullscreen key, Print Screen, the pointer).
#pragma once
#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "hosts/sdl/key_map.h"
#include "hosts/sdl/pad_map.h"
#include "platform/keys.h"

namespace ringhunt {

// The window's side of the events that are not key-downs.
class WindowEvents {
 public:
  // The window changed size or lost its contents: the next picture is drawn whole.
  virtual void windowChanged() = 0;
  virtual void toggleFullscreen() = 0;
  // Print Screen went down: save the picture as it stands.
  virtual void screenshotWanted() = 0;
  virtual void pointerMoved(int x, int y) = 0;
  // An event of the window system itself (SDL_SYSWMEVENT), when they are asked for.
  virtual void systemEvent(const SDL_Event& event) = 0;

 protected:
  ~WindowEvents() = default;
};

// How long a character key's key-down waits for its text. An input method sends the text
// some milliseconds after the key-down, often in a later pump; a key with no text at all
// (a dead key, say) then goes to the layer as its layout guess.
inline constexpr std::int64_t kKeyTextGraceNs = 50'000'000;

class EventPump {
 public:
  // `nowNs` reads the monotonic clock the text's grace is timed on; `arrows` says what the
  // cursor keys give; `sleepUntilInput`, when given, is a wait on that clock that input
  // ends (WaitClock::sleepUntilInput), tried before SDL's own.
  EventPump(WindowEvents& window, std::function<std::int64_t()> nowNs,
            ArrowKeys arrows = ArrowKeys::kScanCodes,
            std::function<bool(std::int64_t)> sleepUntilInput = {})
      : window_(window),
        nowNs_(std::move(nowNs)),
        sleepUntilInput_(std::move(sleepUntilInput)),
        arrows_(arrows) {}
  ~EventPump() { reset(); }
  EventPump(const EventPump&) = delete;
  EventPump& operator=(const EventPump&) = delete;

  // Handles every event waiting; true when a key-down went to `keys`.
  bool drain(KeySink& keys);
  // Waits up to `timeoutMs` for one event and handles it (on the clock's input wait, every
  // event then waiting); a key-down waiting for its text shortens the wait to what is left
  // of its grace.
  bool waitForEvent(int timeoutMs, KeySink& keys);
  // Handles the window's own events and leaves the key events in SDL's queue, in order,
  // for a later drain.
  void handleWindowEventsOnly();
  // A close was asked for (the window's close, SIGINT, SIGTERM).
  bool quitRequested() const { return quitRequested_; }
  // Forgets a key-down still waiting for its text and lets the game controllers go (the
  // window closes).
  void reset();

 private:
  // One event; true when a key-down went to `keys`. With `keys` null the key-downs are
  // dropped.
  bool handle(const SDL_Event& event, KeySink* keys);
  struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    StickState stick;
  };
  bool flushPendingText(KeySink* keys);
  // Hands over the waiting key-down as its layout guess once its grace is over.
  bool flushExpiredText(KeySink* keys);
  bool handlePad(const SDL_Event& event, KeySink* keys);
  Pad* findPad(SDL_JoystickID id);

  WindowEvents& window_;
  std::function<std::int64_t()> nowNs_;
  std::function<bool(std::int64_t)> sleepUntilInput_;
  ArrowKeys arrows_;
  std::vector<Pad> pads_;
  std::optional<KeyDown> pendingText_;
  std::int64_t pendingSinceNs_ = 0;
  bool quitRequested_ = false;
};

}  // namespace ringhunt

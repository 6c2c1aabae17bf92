// The window's event pump: SDL's events read in order, key-downs handed to the layer with
// the text a character key typed, and what else the window must hear of (a close, a
// change of size or contents, the fullscreen key, the pointer).
#pragma once
#include <SDL_events.h>

#include <optional>

#include "platform/keys.h"

namespace ringhunt {

// The window's side of the events that are not key-downs.
class WindowEvents {
 public:
  // The window changed size or lost its contents: the next picture is drawn whole.
  virtual void windowChanged() = 0;
  virtual void toggleFullscreen() = 0;
  virtual void pointerMoved(int x, int y) = 0;

 protected:
  ~WindowEvents() = default;
};

class EventPump {
 public:
  explicit EventPump(WindowEvents& window) : window_(window) {}

  // Handles every event waiting; true when a key-down went to `keys`. With `keys` null the
  // key-downs are dropped.
  bool drain(KeySink* keys);
  // Waits up to `timeoutMs` for one event and handles it.
  bool waitForEvent(int timeoutMs, KeySink& keys);
  // Handles the window's own events and leaves the key events in SDL's queue, in order,
  // for a later drain.
  void handleWindowEventsOnly();
  // One event; true when a key-down went to `keys`.
  bool handle(const SDL_Event& event, KeySink* keys);

  // A close was asked for (the window's close, SIGINT, SIGTERM).
  bool quitRequested() const { return quitRequested_; }
  // Forgets a key-down still waiting for its text (the window closes).
  void reset() { pendingText_.reset(); }

 private:
  bool flushPendingText(KeySink* keys);

  WindowEvents& window_;
  std::optional<KeyDown> pendingText_;
  bool quitRequested_ = false;
};

}  // namespace ringhunt

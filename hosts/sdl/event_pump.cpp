// Reading SDL's events: key-downs through the key table, a character key paired with the
// text event that carries what it typed, and the window's own events.
#include "hosts/sdl/event_pump.h"

#include <algorithm>

#include "hosts/sdl/key_map.h"
#include "hosts/sdl/tick_waits.h"

namespace ringhunt {

bool EventPump::drain(KeySink* keys) {
  bool delivered = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) delivered |= handle(event, keys);
  delivered |= flushExpiredText(keys);
  return delivered;
}

bool EventPump::waitForEvent(int timeoutMs, KeySink& keys) {
  if (pendingText_) {
    const std::int64_t leftNs = pendingSinceNs_ + kKeyTextGraceNs - nowNs_();
    timeoutMs = static_cast<int>(
        std::clamp<std::int64_t>((leftNs + kNsPerMs - 1) / kNsPerMs, 0, timeoutMs));
  }
  SDL_Event event;
  bool delivered = false;
  if (SDL_WaitEventTimeout(&event, timeoutMs) == 1) delivered = handle(event, &keys);
  return flushExpiredText(&keys) || delivered;
}

bool EventPump::flushExpiredText(KeySink* keys) {
  if (!pendingText_ || nowNs_() - pendingSinceNs_ < kKeyTextGraceNs) return false;
  return flushPendingText(keys);
}

bool EventPump::flushPendingText(KeySink* keys) {
  if (!pendingText_) return false;
  if (keys != nullptr) keys->keyDown(*pendingText_);
  pendingText_.reset();
  return true;
}

bool EventPump::handle(const SDL_Event& event, KeySink* keys) {
  bool delivered = false;
  if (pendingText_) {
    // A character key's text is the next text event, in this pump or a later one; a
    // key-down before it means that key typed nothing.
    if (event.type == SDL_TEXTINPUT) {
      if (keys != nullptr) keys->keyDown(keyDownForText(event.text.text));
      pendingText_.reset();
      return true;
    }
    if (event.type == SDL_KEYDOWN) delivered = flushPendingText(keys);
  }
  switch (event.type) {
    case SDL_QUIT:
      quitRequested_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const KeyMapping mapping = mapKey(key.scancode, key.sym, key.mod);
      switch (mapping.kind) {
        case KeyMapping::Kind::kKeyDown:
          if (keys != nullptr) keys->keyDown(mapping.key);
          delivered = true;
          break;
        case KeyMapping::Kind::kText:
          pendingText_ = mapping.key;
          pendingSinceNs_ = nowNs_();
          break;
        case KeyMapping::Kind::kToggleFullscreen:
          if (event.key.repeat == 0) window_.toggleFullscreen();
          break;
      }
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          window_.windowChanged();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEMOTION:
      window_.pointerMoved(event.motion.x, event.motion.y);
      break;
    case SDL_SYSWMEVENT:
      window_.systemEvent(event);
      break;
    default:
      break;
  }
  return delivered;
}

void EventPump::handleWindowEventsOnly() {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_SYSWMEVENT) == 1) {
    handle(event, nullptr);
  }
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL) == 1) {
    handle(event, nullptr);
  }
}

}  // namespace ringhunt

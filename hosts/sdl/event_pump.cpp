// Reading SDL's events: key-downs through the key table, a character key paired with the
// text event that carries what it typed, game controllers through the pad table, and the
// window's own events.
#include "hosts/sdl/event_pump.h"

#include <algorithm>

#include "hosts/realtime/tick_waits.h"
#include "hosts/sdl/key_map.h"

namespace ringhunt {

void EventPump::reset() {
  pendingText_.reset();
  for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
}

EventPump::Pad* EventPump::findPad(SDL_JoystickID id) {
  const auto found =
      std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
  return found == pads_.end() ? nullptr : &*found;
}

// SDL announces every pad once when its controller system starts, and each one plugged in
// later the same way; an unplugged pad is let go and is no error.
bool EventPump::handlePad(const SDL_Event& event, KeySink* keys) {
  std::optional<KeyDown> key;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
      if (id < 0 || findPad(id) != nullptr) break;
      if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
        pads_.push_back({controller, id, {}});
      }
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      if (Pad* pad = findPad(event.cdevice.which)) {
        SDL_GameControllerClose(pad->controller);
        pads_.erase(pads_.begin() + (pad - pads_.data()));
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (findPad(event.cbutton.which) != nullptr) {
        key = padButtonDown(static_cast<SDL_GameControllerButton>(event.cbutton.button));
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* pad = findPad(event.caxis.which)) {
        key = padAxisMoved(pad->stick, static_cast<SDL_GameControllerAxis>(event.caxis.axis),
                           event.caxis.value);
      }
      break;
    default:
      break;
  }
  if (!key) return false;
  // A character key still waiting for its text went down first.
  flushPendingText(keys);
  if (keys != nullptr) keys->keyDown(*key);
  return true;
}

bool EventPump::drain(KeySink& keys) {
  bool delivered = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) delivered |= handle(event, &keys);
  delivered |= flushExpiredText(&keys);
  return delivered;
}

bool EventPump::waitForEvent(int timeoutMs, KeySink& keys) {
  if (pendingText_) {
    const std::int64_t leftNs = pendingSinceNs_ + kKeyTextGraceNs - nowNs_();
    timeoutMs = static_cast<int>(
        std::clamp<std::int64_t>((leftNs + kNsPerMs - 1) / kNsPerMs, 0, timeoutMs));
  }
  // SDL's own wait on Windows is a message timer that lasts about 10 ms under Wine when a
  // few are asked for; the clock's wait keeps the tick. With a game controller open SDL
  // reads the devices by polling, which only its own wait does, and it polls every
  // millisecond then.
  if (sleepUntilInput_ && pads_.empty() &&
      sleepUntilInput_(nowNs_() + std::int64_t{timeoutMs} * kNsPerMs)) {
    return drain(keys);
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
      const KeyMapping mapping = mapKey(key.scancode, key.sym, key.mod, arrows_);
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
        case KeyMapping::Kind::kScreenshot:
          if (keys != nullptr) keys->keyDown(mapping.key);
          delivered = true;
          if (event.key.repeat == 0) window_.screenshotWanted();
          break;
        case KeyMapping::Kind::kQuietScreenshot:
          if (event.key.repeat == 0) window_.screenshotWanted();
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
      delivered |= handlePad(event, keys);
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

// The window host over SDL2: the window and its picture, key events, the waits on the tick
// grid, the end on a close or a signal, and the pacing figures.
#include "hosts/sdl/window_host.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/sdl/key_map.h"
#include "hosts/sdl/picture.h"
#include "hosts/sdl/tick_schedule.h"
#include "hosts/terminal_report.h"
#include "platform/screen.h"

namespace ringhunt {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// SDL waits for events in whole milliseconds, counted on its own millisecond clock, so it
// may wake a millisecond after the time asked; the last stretch before a tick boundary is
// slept on the monotonic clock itself.
constexpr std::int64_t kPreciseStretchNs = 3 * kNsPerMs;
// A whole new picture takes about a millisecond to scale and hand to the X server.
constexpr std::int64_t kPresentLeadNs = 5 * kNsPerMs;
// The death sweep runs down the screen in about a second, shown every few rows.
constexpr std::int64_t kSweepNs = kNsPerSecond;
constexpr int kSweepRowsPerPicture = 8;
constexpr int kSweepRows = kScreenHeight + 1;

std::int64_t nowNs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return std::int64_t{ts.tv_sec} * kNsPerSecond + ts.tv_nsec;
}

// Sleeps until `deadline` on the monotonic clock; a signal ends the sleep early.
void sleepUntil(std::int64_t deadline) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadline / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(deadline % kNsPerSecond);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

double localSecondsOfDay() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  if (localtime_r(&ts.tv_sec, &local) == nullptr) return 0;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(ts.tv_nsec) / 1e9;
}

// True when SDL_VIDEODRIVER (a comma-separated list) names `driver`.
bool driverRequested(std::string_view driver) {
  const char* list = std::getenv("SDL_VIDEODRIVER");
  if (list == nullptr) return false;
  std::string_view rest = list;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    if (name.size() == driver.size() &&
        std::equal(name.begin(), name.end(), driver.begin(),
                   [](char a, char b) { return (a | 0x20) == (b | 0x20); })) {
      return true;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

constexpr std::string_view kNoWindowSystem =
    "no display: no window system found (is DISPLAY or WAYLAND_DISPLAY set?)";

bool visibleDriver(std::string_view name) {
  return name != "offscreen" && name != "dummy" && name != "evdev";
}

// Wayland's library complains on standard error when it has nowhere to look for a display.
bool waylandReachable() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && display[0] == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && *runtime != '\0';
}

// SDL's video drivers that show a window and may find a display here, in SDL's order.
std::string visibleVideoDrivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || !visibleDriver(driver)) continue;
    if (std::string_view(driver) == "wayland" && !waylandReachable()) continue;
    if (!list.empty()) list += ',';
    list += driver;
  }
  return list;
}

// Whether a 32-bit format keeps each channel in a byte of its own, so the scaler can mix
// pixels byte by byte.
bool byteChannels(const SDL_PixelFormat& format) {
  if (format.BytesPerPixel != 4) return false;
  for (const Uint32 mask : {format.Rmask, format.Gmask, format.Bmask}) {
    if (mask != 0xFFu && mask != 0xFF00u && mask != 0xFF0000u && mask != 0xFF000000u) {
      return false;
    }
  }
  return true;
}

// Tick lateness in steps of 10 microseconds up to 20 ms, the rest in the last step.
class LatenessHistogram {
 public:
  void add(std::int64_t ns) {
    const auto step =
        static_cast<std::size_t>(std::clamp<std::int64_t>(ns / 10'000, 0, kSteps - 1));
    ++counts_[step];
    ++total_;
    max_ = std::max(max_, ns);
  }
  // The lateness below which `fraction` of the ticks lie, in ms (to the step's upper end).
  double percentileMs(double fraction) const {
    if (total_ == 0) return 0;
    const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total_ - 1)) + 1;
    std::uint64_t seen = 0;
    for (std::size_t step = 0; step < counts_.size(); ++step) {
      seen += counts_[step];
      if (seen >= wanted) return static_cast<double>(step + 1) * 0.01;
    }
    return maxMs();
  }
  double maxMs() const { return static_cast<double>(max_) / 1e6; }

 private:
  static constexpr std::int64_t kSteps = 2000;
  std::array<std::uint64_t, kSteps> counts_{};
  std::uint64_t total_ = 0;
  std::int64_t max_ = 0;
};

}  // namespace

struct WindowHost::State {
  explicit State(const WindowOptions& o) : options(o), fullscreen(o.fullscreen) {}

  // Events.
  bool drain(KeySink* keys);
  bool handle(const SDL_Event& event, KeySink* keys);
  bool flushPendingText(KeySink* keys);
  void handleWindowEventsOnly();
  void toggleFullscreen();
  void showCursorAt(int x, int y);

  // Waits.
  bool waitUntil(std::int64_t deadline, KeySink& keys, bool endOnKeyDown);
  void countTick(const TickSchedule::Due& due, bool waited);
  // Whether a picture can be shown before `due` without making it late; if not, it is
  // shown just after, still well within a frame of the change.
  bool presentFits(const TickSchedule::Due& due) const {
    return due.passed || due.atNs - nowNs() > kPresentLeadNs;
  }
  [[noreturn]] void quitNow();

  // The picture.
  void present();
  bool prepareTarget(SDL_Surface* surface);
  void close();

  WindowOptions options;
  std::optional<TickSchedule> schedule;
  bool sdlStarted = false;
  SDL_Window* window = nullptr;
  const Screen* screen = nullptr;
  PictureScaler scaler;
  SDL_Surface* lastSurface = nullptr;
  Uint32 lastFormat = 0;
  SDL_Surface* canvas = nullptr;  // only when the window's format has no byte channels
  std::vector<SDL_Rect> rects;
  bool redrawWanted = false;
  bool fullscreen;
  bool cursorShown = true;
  bool quitRequested = false;
  std::optional<KeyDown> pendingText;
  std::int64_t sweepStartNs = 0;

  // Figures.
  std::uint64_t frames = 0, ticks = 0, dropped = 0, pictures = 0;
  std::int64_t frameStartNs = 0, playNs = 0, presentCpuNs = 0;
  LatenessHistogram lateness;
};

// ---- Events ---------------------------------------------------------------------------

bool WindowHost::State::drain(KeySink* keys) {
  bool delivered = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) delivered |= handle(event, keys);
  delivered |= flushPendingText(keys);
  return delivered;
}

bool WindowHost::State::flushPendingText(KeySink* keys) {
  if (!pendingText) return false;
  if (keys != nullptr) keys->keyDown(*pendingText);
  pendingText.reset();
  return true;
}

bool WindowHost::State::handle(const SDL_Event& event, KeySink* keys) {
  bool delivered = false;
  if (pendingText) {
    // A character key's text comes in the event right after it, when the system has any.
    if (event.type == SDL_TEXTINPUT) {
      if (keys != nullptr) keys->keyDown(keyDownForText(event.text.text));
      pendingText.reset();
      return true;
    }
    delivered = flushPendingText(keys);
  }
  switch (event.type) {
    case SDL_QUIT:
      quitRequested = true;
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
          pendingText = mapping.key;
          break;
        case KeyMapping::Kind::kToggleFullscreen:
          if (event.key.repeat == 0) toggleFullscreen();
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
          scaler.invalidate();
          redrawWanted = true;
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEMOTION:
      showCursorAt(event.motion.x, event.motion.y);
      break;
    default:
      break;
  }
  return delivered;
}

// During the death sweep the key events stay in SDL's queue, in order, for the next poll.
void WindowHost::State::handleWindowEventsOnly() {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_SYSWMEVENT) == 1) {
    handle(event, nullptr);
  }
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL) == 1) {
    handle(event, nullptr);
  }
}

void WindowHost::State::toggleFullscreen() {
  if (window == nullptr) return;
  const Uint32 wanted = fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_SetWindowFullscreen(window, wanted) == 0) fullscreen = !fullscreen;
  scaler.invalidate();
  redrawWanted = true;
}

void WindowHost::State::showCursorAt(int x, int y) {
  const PictureLayout& picture = scaler.layout();
  const bool over = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                    y < picture.y + picture.height;
  if (over == !cursorShown) return;
  SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
  cursorShown = !over;
}

// ---- Waits ------------------------------------------------------------------------------

bool WindowHost::State::waitUntil(std::int64_t deadline, KeySink& keys, bool endOnKeyDown) {
  bool delivered = false;
  for (;;) {
    if (redrawWanted) present();
    delivered |= drain(&keys);
    if (quitRequested) quitNow();
    if (delivered && endOnKeyDown) return true;
    const std::int64_t left = deadline - nowNs();
    if (left <= 0) return delivered;
    const std::int64_t eventWaitMs = (left - kPreciseStretchNs) / kNsPerMs;
    if (eventWaitMs >= 1) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(eventWaitMs)) == 1) {
        delivered |= handle(event, &keys);
      }
      continue;
    }
    // No events are read after the last stretch: SDL's pump now and then does work of its
    // own (every 30 s it keeps the screensaver off), which must not make the tick late.
    // Key-downs of these last milliseconds come with the game's next poll.
    sleepUntil(deadline);
    if (nowNs() >= deadline) return delivered;  // else a signal woke it
  }
}

void WindowHost::State::countTick(const TickSchedule::Due& due, bool waited) {
  if (waited) lateness.add(nowNs() - due.atNs);
  dropped += due.dropped;
  ++ticks;
  schedule->count(due);
}

void WindowHost::State::quitNow() {
  close();
  throw ProgramExit{0};
}

// ---- The picture ------------------------------------------------------------------------

bool WindowHost::State::prepareTarget(SDL_Surface* surface) {
  if (surface == lastSurface && surface->format->format == lastFormat &&
      surface->w == scaler.width() && surface->h == scaler.height()) {
    return true;
  }
  if (canvas != nullptr) SDL_FreeSurface(canvas);
  canvas = nullptr;
  const SDL_PixelFormat* format = surface->format;
  if (!byteChannels(*format)) {
    canvas =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas == nullptr) return false;
    format = canvas->format;
  }
  std::array<std::uint32_t, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = SDL_MapRGB(format, kPalette[i].red, kPalette[i].green, kPalette[i].blue);
  }
  scaler.resize(surface->w, surface->h, palette, SDL_MapRGB(format, 0, 0, 0));
  lastSurface = surface;
  lastFormat = surface->format->format;
  return true;
}

void WindowHost::State::present() {
  redrawWanted = false;
  if (window == nullptr || screen == nullptr) return;
  if ((SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
    scaler.invalidate();  // drawn whole when it shows again
    return;
  }
  const std::int64_t cpuStart = options.stats ? nowNs(CLOCK_THREAD_CPUTIME_ID) : 0;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || !prepareTarget(surface)) return;
  SDL_Surface* target = canvas != nullptr ? canvas : surface;
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  const std::vector<RowSpan>& spans =
      scaler.draw(*screen, static_cast<std::uint8_t*>(target->pixels), target->pitch);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (!spans.empty()) {
    const PictureLayout& picture = scaler.layout();
    const bool whole = spans.size() == 1 && spans[0].begin == 0 && spans[0].end == scaler.height();
    rects.clear();
    for (const RowSpan& span : spans) {
      if (whole) {
        rects.push_back({0, 0, scaler.width(), scaler.height()});
      } else {
        rects.push_back({picture.x, span.begin, picture.width, span.end - span.begin});
      }
    }
    if (canvas != nullptr) {
      for (SDL_Rect& rect : rects) SDL_BlitSurface(canvas, &rect, surface, &rect);
    }
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    ++pictures;
  }
  if (options.stats) presentCpuNs += nowNs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
}

void WindowHost::State::close() {
  if (canvas != nullptr) SDL_FreeSurface(canvas);
  canvas = nullptr;
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  screen = nullptr;
  lastSurface = nullptr;
  if (sdlStarted) SDL_Quit();
  sdlStarted = false;
}

// ---- The seam ---------------------------------------------------------------------------

WindowHost::WindowHost(const WindowOptions& options) : state_(std::make_unique<State>(options)) {}

WindowHost::~WindowHost() { state_->close(); }

void WindowHost::programStarting(KeySink& /*keys*/) {
  // No key can be waiting: the window that would take it opens with the screen.
  const std::int64_t now = nowNs();
  state_->schedule.emplace(now, localSecondsOfDay());
}

std::optional<std::string> WindowHost::openDisplay(const Screen& screen) {
  State& s = *state_;
  // The window's own surface, shown through the X server's shared memory, costs the least
  // CPU where there is no GPU; a player may still ask SDL for its GPU path.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Without a display SDL falls back to drivers that show nothing; a game nobody can see
  // must not run. Unless the player names a driver, only those that show a window are tried.
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (requested == nullptr || *requested == '\0') {
    const std::string drivers = visibleVideoDrivers();
    if (drivers.empty()) return std::string(kNoWindowSystem);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return std::string(requested == nullptr || *requested == '\0' ? kNoWindowSystem
                                                                  : "no display") +
           " (" + SDL_GetError() + ")";
  }
  s.sdlStarted = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver != nullptr ? driver : "";
  if (!visibleDriver(name) && !driverRequested(name)) {
    s.close();
    return std::string(kNoWindowSystem);
  }

  int scale = s.options.scale;
  if (scale == 0) {
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1024, 768};
    // Room for the window's frame and the desktop's panels: nine tenths of the usable area.
    scale =
        std::clamp(std::min(usable.w * 9 / 10 / 320, usable.h * 9 / 10 / 240), 1, kMaxWindowScale);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  s.window = SDL_CreateWindow("ringhunt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              320 * scale, 240 * scale, flags);
  if (s.window == nullptr) {
    std::string reason =
        std::string("no display: SDL cannot open a window (") + SDL_GetError() + ")";
    s.close();
    return reason;
  }
  SDL_SetWindowMinimumSize(s.window, 160, 120);
  SDL_StartTextInput();
  s.screen = &screen;
  s.scaler.invalidate();
  s.present();
  return std::nullopt;
}

std::uint32_t WindowHost::tickOfDay() const {
  return state_->schedule ? state_->schedule->tickOfDay() : 0;
}

void WindowHost::collectKeyDowns(KeySink& keys) {
  if (state_->window != nullptr) state_->drain(&keys);
}

void WindowHost::holdEmptyPoll(KeySink& keys) {
  State& s = *state_;
  const TickSchedule::Due due = s.schedule->nextDue(nowNs());
  const bool presentFirst = s.presentFits(due);
  if (presentFirst) s.present();
  if (due.passed) {
    s.countTick(due, false);
  } else if (!s.waitUntil(due.atNs, keys, true)) {
    s.countTick(due, true);
  }
  if (!presentFirst) s.present();
}

bool WindowHost::waitOneTick(KeySink& keys) {
  State& s = *state_;
  const TickSchedule::Due due = s.schedule->nextDue(nowNs());
  const bool presentFirst = s.presentFits(due);
  if (presentFirst) s.present();
  bool delivered = false;
  if (due.passed) {
    delivered = s.drain(&keys);
    if (s.quitRequested) s.quitNow();
  } else {
    delivered = s.waitUntil(due.atNs, keys, false);
  }
  s.countTick(due, !due.passed);
  if (!presentFirst) s.present();
  return delivered;
}

void WindowHost::closeDisplay() { state_->close(); }

void WindowHost::frameStarting() { state_->frameStartNs = nowNs(); }

void WindowHost::frameEnded(const FrameReport& /*report*/) {
  ++state_->frames;
  state_->playNs += nowNs() - state_->frameStartNs;
}

void WindowHost::sweepRowDone(int y) {
  State& s = *state_;
  if (s.window == nullptr) return;
  if (y == 0) s.sweepStartNs = nowNs();
  if ((y + 1) % kSweepRowsPerPicture != 0 && y + 1 != kSweepRows) return;
  s.present();
  sleepUntil(s.sweepStartNs + kSweepNs * (y + 1) / kSweepRows);
  s.handleWindowEventsOnly();
  if (s.quitRequested) s.quitNow();
}

void WindowHost::reportFatal(std::string_view report) { reportFatalOnTerminal(report); }

void WindowHost::finish() {
  State& s = *state_;
  s.close();
  if (!s.options.stats) return;
  const double playSeconds = static_cast<double>(s.playNs) / 1e9;
  std::fprintf(stderr,
               "ringhunt: frames %llu ticks %llu fps %.2f lateness p50 %.2f p99 %.2f max %.2f ms "
               "dropped %llu cpu %.2f s (presenting %.2f s) pictures %llu\n",
               static_cast<unsigned long long>(s.frames), static_cast<unsigned long long>(s.ticks),
               playSeconds > 0 ? static_cast<double>(s.frames) / playSeconds : 0.0,
               s.lateness.percentileMs(0.5), s.lateness.percentileMs(0.99), s.lateness.maxMs(),
               static_cast<unsigned long long>(s.dropped),
               static_cast<double>(nowNs(CLOCK_PROCESS_CPUTIME_ID)) / 1e9,
               static_cast<double>(s.presentCpuNs) / 1e9,
               static_cast<unsigned long long>(s.pictures));
}

}  // namespace ringhunt

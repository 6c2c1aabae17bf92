// The window host over SDL2: the seam's calls put together from the rooms beside it (the
// video driver, the event pump, the tick waits, the presenter, the pacing figures, the X
// server's errors), the window's own life with its icon and screenshots, and its ends: a
// close, a signal, a window destroyed from outside.
#include "hosts/sdl/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include "desktop/icon.h"
#include "hosts/native/screenshot.h"
#include "hosts/native/terminal_report.h"
#include "hosts/realtime/pacing_stats.h"
#include "hosts/realtime/system_clock.h"
#include "hosts/realtime/tick_waits.h"
#include "hosts/sdl/event_pump.h"
#include "hosts/sdl/presenter.h"
#include "hosts/sdl/process_signals.h"
#include "hosts/sdl/video_driver.h"
#include "hosts/sdl/x11_connection.h"
#include "platform/screen.h"

namespace ringhunt {
namespace {

// SDL waits for events in whole milliseconds, counted on its own millisecond clock, so it
// may wake a millisecond after the time asked; a whole new picture takes about a
// millisecond to scale and hand to the X server.
constexpr WaitTiming kWindowWaitTiming{5 * kNsPerMs, 3 * kNsPerMs};

// The window manager scales the icon to its own sizes; 64 pixels is a whole multiple of the
// drawing's grid.
constexpr int kWindowIconSize = 64;

void setWindowIcon(SDL_Window* window) {
  const std::vector<std::uint8_t> pixels = iconPixels(kWindowIconSize);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kWindowIconSize, kWindowIconSize, 32,
                                                     SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;  // a window without an icon is still a window
  for (int y = 0; y < kWindowIconSize; ++y) {
    auto* row = static_cast<std::uint8_t*>(icon->pixels) + y * icon->pitch;
    for (int x = 0; x < kWindowIconSize; ++x) {
      const Rgb& rgb = kPalette[pixels[static_cast<std::size_t>(y * kWindowIconSize + x)]];
      row[4 * x] = rgb.red;
      row[4 * x + 1] = rgb.green;
      row[4 * x + 2] = rgb.blue;
      row[4 * x + 3] = 255;
    }
  }
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

void reportScreenshot(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

struct WindowHost::State final : WindowEvents, WaitingWindow {
  explicit State(const WindowOptions& o) : options(o), fullscreen(o.fullscreen) {}

  // WindowEvents.
  void windowChanged() override {
    presenter.invalidate();
    redrawWanted = true;
  }
  void toggleFullscreen() override;
  void screenshotWanted() override;
  void pointerMoved(int x, int y) override;
  void systemEvent(const SDL_Event& event) override {
    if (x11.windowDestroyed(event)) windowDestroyed = true;
  }

  // WaitingWindow.
  void present() override;
  void presentIfWanted() override {
    if (redrawWanted) present();
  }
  bool pumpEvents(KeySink& keys) override {
    const bool delivered = pump.drain(keys);
    endIfAsked();
    return delivered;
  }
  bool waitForEvent(int timeoutMs, KeySink& keys) override {
    return pump.waitForEvent(timeoutMs, keys);
  }
  // The window stays alive through the sweep, and a close still ends it.
  void sweepPictureShown() override {
    pump.handleWindowEventsOnly();
    endIfAsked();
  }

  // Ends the program when the window was closed or destroyed, or a signal asked for it.
  void endIfAsked();
  [[noreturn]] void quitNow();
  // The X server went: the run ends here, from inside Xlib, with its figures if asked for.
  [[noreturn]] static void connectionLost(void* self);
  void close();
  // When the environment asks for them, the pacing figures' line on standard error.
  void writeFigures() const {
    if (options.stats) {
      writePacingLine(figures, static_cast<double>(processCpuNs().value_or(0)) / 1e9);
    }
  }

  WindowOptions options;
  bool sdlStarted = false;
  SDL_Window* window = nullptr;
  std::string title = "ringhunt";
  const Screen* screen = nullptr;
  Presenter presenter;
  EventPump pump{*this, monotonicNs,
                 options.arrowKeysSteer ? ArrowKeys::kSteer : ArrowKeys::kScanCodes,
                 [this](std::int64_t deadlineNs) { return clock.sleepUntilInput(deadlineNs); }};
  X11Connection x11;
  bool windowDestroyed = false;
  // Started at the first Print Screen; waits for its pictures when the host goes.
  std::optional<ScreenshotWriter> screenshots;
  std::function<void()> lastWords;
  PacingFigures figures;
  SystemClock clock;
  TickWaits waits{clock, figures, kWindowWaitTiming};
  bool redrawWanted = false;
  bool fullscreen;
  bool cursorShown = true;
  struct FrameFigures final : GameObserver {
    explicit FrameFigures(PacingFigures& f) : figures(f) {}
    void frameStarting() override {
      startNs = monotonicNs();
      startTicks = figures.ticks;
    }
    void frameEnded(const GameState&, FrameOutcome, const Screen&) override {
      ++figures.frames;
      figures.playNs += monotonicNs() - startNs;
      figures.playTicks += figures.ticks - startTicks;
    }
    PacingFigures& figures;
    std::int64_t startNs = 0;
    std::uint64_t startTicks = 0;
  } frameFigures{figures};
};

void WindowHost::State::toggleFullscreen() {
  if (window == nullptr) return;
  const Uint32 wanted = fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_SetWindowFullscreen(window, wanted) == 0) fullscreen = !fullscreen;
  windowChanged();
}

// The picture is copied here, at the key, and encoded on the writer's thread, so the game
// goes on at its pace whatever the disk does.
void WindowHost::State::screenshotWanted() {
  if (screen == nullptr) return;
  if (!screenshots) screenshots.emplace(PicturesEnvironment::fromProcess(), reportScreenshot);
  screenshots->save(*screen, localTimeNow().value_or(LocalTime{}).calendar);
}

void WindowHost::State::pointerMoved(int x, int y) {
  const PictureLayout& picture = presenter.layout();
  const bool over = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                    y < picture.y + picture.height;
  if (over == !cursorShown) return;
  SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
  cursorShown = !over;
}

void WindowHost::State::present() {
  redrawWanted = false;
  if (window == nullptr || screen == nullptr) return;
  const std::int64_t cpuStart = options.stats ? threadCpuNs().value_or(0) : 0;
  if (presenter.present(*screen)) ++figures.pictures;
  if (options.stats) figures.presentCpuNs += threadCpuNs().value_or(0) - cpuStart;
}

void WindowHost::State::endIfAsked() {
  if (windowDestroyed) {
    std::fputs("ringhunt: the window was destroyed by another program\n", stderr);
    close();
    throw ProgramExit{1};
  }
  if (pump.quitRequested()) quitNow();
}

void WindowHost::State::connectionLost(void* self) {
  const auto& state = *static_cast<const State*>(self);
  if (state.lastWords) {
    try {
      state.lastWords();
    } catch (...) {  // the end is the same with or without them
    }
  }
  state.writeFigures();
  std::fflush(stdout);
  // Nothing of SDL's or Xlib's can be undone on a connection that is gone.
  exitWithoutCleanup(1);
}

void WindowHost::State::quitNow() {
  close();
  throw ProgramExit{0};
}

void WindowHost::State::close() {
  presenter.detach();
  pump.reset();
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  screen = nullptr;
  if (sdlStarted) SDL_Quit();
  sdlStarted = false;
}

// ---- The seam ---------------------------------------------------------------------------

WindowHost::WindowHost(const WindowOptions& options) : state_(std::make_unique<State>(options)) {}

WindowHost::~WindowHost() {
  // Whoever gave the last words may be gone by now.
  state_->lastWords = nullptr;
  state_->close();
}

void WindowHost::programStarting(KeySink& /*keys*/) {
  // No key can be waiting: the window that would take it opens with the screen.
  state_->waits.start(state_->options.startTick);
}

Status WindowHost::openDisplay(const Screen& screen) {
  State& s = *state_;
  // The window's own surface, shown through the X server's shared memory, costs the least
  // CPU where there is no GPU; a player may still ask SDL for its GPU path.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  X11Connection::takeOverErrors();
  routeProcessSignals();
  if (Status started = startVideo(); !started.ok()) return started;
  s.sdlStarted = true;
  // Game controllers are listened to whenever SDL can; without them the keyboard plays alone.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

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
  s.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              320 * scale, 240 * scale, flags);
  if (s.window == nullptr) {
    Status failure = noDisplay(std::string("SDL cannot open a window (") + SDL_GetError() + ")");
    s.close();
    return failure;
  }
  SDL_SetWindowMinimumSize(s.window, 160, 120);
  setWindowIcon(s.window);
  SDL_StartTextInput();
  s.screen = &screen;
  if (Status attached = s.presenter.attach(s.window); !attached.ok()) {
    s.close();
    return attached;
  }
  // After the presenter: a renderer may have put a new X window in the old one's place.
  s.x11.attach(s.window, &State::connectionLost, &s);
  s.present();
  s.waits.displayOpened();
  return {};
}

std::uint32_t WindowHost::tickOfDay() const { return state_->waits.tickOfDay(); }

void WindowHost::collectKeyDowns(KeySink& keys) {
  if (state_->window != nullptr) state_->pump.drain(keys);
}

void WindowHost::holdEmptyPoll(KeySink& keys) { state_->waits.holdEmptyPoll(*state_, keys); }

bool WindowHost::waitOneTick(KeySink& keys) { return state_->waits.waitOneTick(*state_, keys); }

void WindowHost::closeDisplay() { state_->close(); }

GameObserver& WindowHost::frameFigures() { return state_->frameFigures; }

void WindowHost::sweepRowDone(int y) {
  State& s = *state_;
  if (s.window != nullptr) s.waits.sweepRowDone(s, y);
}

void WindowHost::reportFatal(std::string_view report) { reportFatalOnTerminal(report); }

void WindowHost::onConnectionLost(std::function<void()> lastWords) {
  state_->lastWords = std::move(lastWords);
}

void WindowHost::setTitleNote(std::string_view note) {
  State& s = *state_;
  s.title = note.empty() ? "ringhunt" : "ringhunt: " + std::string(note);
  if (s.window != nullptr) SDL_SetWindowTitle(s.window, s.title.c_str());
}

void WindowHost::finish() {
  State& s = *state_;
  s.close();
  s.screenshots.reset();
  s.writeFigures();
}

}  // namespace ringhunt

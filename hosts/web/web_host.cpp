// The web host over emscripten's html5.h and the page's own functions (page_library.js):
// key events, the pads' events, the page's requests, the waits on the tick grid, the
// picture handed to the canvas, the end, and the pacing figures the page can read.
#include "hosts/web/web_host.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/png_parts.h"
#include "hosts/realtime/pacing_stats.h"
#include "hosts/realtime/tick_waits.h"
#include "hosts/session/relay_host.h"
#include "hosts/web/browser_pads.h"
#include "hosts/web/key_map.h"
#include "hosts/web/page_picture.h"
#include "platform/layer.h"
#include "platform/screen.h"

// The page's side, in page_library.js.
extern "C" {
double ringhunt_page_seconds_of_day();
// Yields to the browser for `ms` milliseconds, or until ringhunt_page_wake for one of the
// reasons in `wakers` (kWakeForInput, kWakeForRequest; with kWaitLoosely, its time need not
// be kept closely).
void ringhunt_page_wait(double ms, int wakers);
void ringhunt_page_wake(int reason);
// The page's place for the picture in device pixels, width * 65536 + height.
double ringhunt_page_stage_size();
// `screen`: 320 x 200 pixels of four bytes, red, green, blue, alpha; `picture`: the scaled
// picture, `width` x `height` of them, of which the rows in `spans` (`count` pairs of first
// and end row) changed.
void ringhunt_page_show(const std::uint8_t* screen, const std::uint8_t* picture, int width,
                        int height, const int* spans, int count);
void ringhunt_page_close();
void ringhunt_page_message(const char* text, int fatal);
void ringhunt_page_toggle_fullscreen();
void ringhunt_page_figures(double ticks, double stalled, double pictures, double p50Ms,
                           double p99Ms, double maxMs);
// The page's screenshots come from `host` (ringhunt_web_screenshot_rows), or from none
// when it is 0.
void ringhunt_page_screenshots(std::uintptr_t host);
// `size` bytes the page asked for: a screenshot's rows, or its file.
void ringhunt_page_screenshot_bytes(const std::uint8_t* bytes, int size);
// The pads' latest reading not yet taken (page_pads.js), each pad as its index, its numbers
// of buttons and of axes, then each button (1 pressed) and each axis. Returns how many
// numbers it wrote, at most `capacity`, or -1 when there is no new reading.
int ringhunt_page_pad_reading(double* numbers, int capacity);
// Whether a pad is plugged in (and the pads are read).
int ringhunt_page_pads_plugged();
// Whether the page has a request waiting (Play again, a recording to play).
int ringhunt_page_has_request();
}

namespace ringhunt {
namespace {

// The figures reach the page about once a second.
constexpr std::uint64_t kTicksPerFigures = 18;

// While a pad is plugged in, an event wait reads the pads at least this often: the Gamepad
// API has no events, and a button pressed and let go between two reads is lost. Each read
// wakes the program: every 16 ms cost the browser 3.5 % of a core, every 27 ms (about
// twice a tick) about 1 %.
constexpr std::int64_t kPadReadNs = 27 * kNsPerMs;

// What may end a wait before its time, as page_library.js takes them.
constexpr int kWakeForNothing = 0;
constexpr int kWakeForInput = 1;  // a key-down (the pads are read, they wake nothing)
constexpr int kWakeForRequest = 2;
// Not a reason but how the wait ends: its timer alone ends it, at its time or after, for a
// wait whose end is no tick's (the pads' next read).
constexpr int kWaitLoosely = 4;

std::int64_t pageNowNs() { return static_cast<std::int64_t>(emscripten_get_now() * 1e6); }

}  // namespace

struct WebHost::State final : WaitClock, WaitingWindow {
  static EM_BOOL onKeyDown(int eventType, const EmscriptenKeyboardEvent* event, void* state);

  // WaitClock: performance.now(), and yielding to the browser meanwhile. Only the timer
  // ends this sleep (the death sweep's pictures keep their pace whatever the player does);
  // a request the page made meanwhile is taken once it ends.
  std::int64_t nowNs() override { return pageNowNs(); }
  void sleepUntil(std::int64_t deadlineNs) override {
    for (std::int64_t left = deadlineNs - nowNs(); left > 0; left = deadlineNs - nowNs()) {
      ringhunt_page_wait(static_cast<double>(left) / 1e6, kWakeForNothing);
    }
    considerRequest();
  }
  double secondsOfDay() override { return ringhunt_page_seconds_of_day(); }

  // WaitingWindow: the page redraws nothing of its own accord, and its key-downs wait in
  // `arrived` until a wait or a poll takes them.
  void present() override;
  void presentIfWanted() override {}
  bool pumpEvents(KeySink& keys) override { return deliver(keys); }
  // Only what reaches the game as a key ends it early: a request the page's handler turns
  // down lets it wait on. The pads wake nothing; they are read with the events, every
  // kPadReadNs while one is plugged in.
  bool waitForEvent(int timeoutMs, KeySink& keys) override {
    const std::int64_t deadlineNs = nowNs() + std::int64_t{timeoutMs} * kNsPerMs;
    for (;;) {
      const std::int64_t leftNs = deadlineNs - nowNs();
      const bool padRead = ringhunt_page_pads_plugged() != 0 && leftNs > kPadReadNs;
      ringhunt_page_wait(static_cast<double>(padRead ? kPadReadNs : leftNs) / 1e6,
                         kWakeForInput | kWakeForRequest | (padRead ? kWaitLoosely : 0));
      considerRequest();
      if (deliver(keys)) return true;
      if (nowNs() >= deadlineNs) return false;
    }
  }

  // Key-downs of the sweep stay for the next poll; the pads are read meanwhile, so that a
  // button pressed and let go during the sweep is one of them.
  void sweepPictureShown() override { takePadEvents(); }

  bool deliver(KeySink& keys);
  void takePadEvents();
  // Ends the game at once when the page made a request its handler takes.
  void considerRequest();
  // After every wait: the figures after every kTicksPerFigures-th tick a wait counted.
  void afterWait(std::uint64_t ticksBefore);
  void fitPicture();
  void listen(bool on);

  const Screen* screen = nullptr;
  PagePicture picture;
  std::deque<KeyDown> arrived;
  bool listening = false;
  bool fatalShown = false;
  std::function<bool()> considerPageRequest;
  std::optional<std::uint32_t> nextStartTick;
  BrowserPads pads;
  std::vector<double> padReading = std::vector<double>(2048);
  std::vector<BrowserPad> padsNow;
  std::vector<KeyDown> padKeys;

  PacingFigures figures;
  TickWaits waits{*this, figures};
};

EM_BOOL WebHost::State::onKeyDown(int /*eventType*/, const EmscriptenKeyboardEvent* event,
                                  void* state) {
  State& s = *static_cast<State*>(state);
  const BrowserKeyMapping mapping =
      mapBrowserKey({event->code, event->key, event->shiftKey != 0, event->ctrlKey != 0,
                     event->altKey != 0, event->metaKey != 0});
  switch (mapping.kind) {
    case BrowserKeyMapping::Kind::kKeyDown:
      s.arrived.push_back(mapping.key);
      ringhunt_page_wake(kWakeForInput);
      break;
    case BrowserKeyMapping::Kind::kToggleFullscreen:
      // Only here, inside the key's own event, may the page ask for fullscreen.
      if (event->repeat == 0) ringhunt_page_toggle_fullscreen();
      break;
    case BrowserKeyMapping::Kind::kBrowsers:
      break;
  }
  return mapping.keptFromBrowser ? EM_TRUE : EM_FALSE;
}

void WebHost::State::listen(bool on) {
  if (on == listening) return;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, on ? this : nullptr, EM_TRUE,
                                  on ? &State::onKeyDown : nullptr);
  listening = on;
}

void WebHost::State::takePadEvents() {
  const int count =
      ringhunt_page_pad_reading(padReading.data(), static_cast<int>(padReading.size()));
  if (count < 0) return;
  const std::span<const double> numbers(padReading.data(), static_cast<std::size_t>(count));
  padsNow.clear();
  for (std::size_t at = 0; at + 3 <= numbers.size();) {
    const auto countOf = [&](double n) {
      return std::isfinite(n) && n > 0 ? static_cast<std::size_t>(std::min(n, 1e4)) : 0;
    };
    const std::size_t buttons = countOf(numbers[at + 1]), axes = countOf(numbers[at + 2]);
    if (numbers.size() - at - 3 < buttons + axes) break;  // a reading cut at the capacity
    padsNow.push_back({countOf(numbers[at]), numbers.subspan(at + 3, buttons),
                       numbers.subspan(at + 3 + buttons, axes)});
    at += 3 + buttons + axes;
  }
  padKeys.clear();
  pads.read(padsNow, padKeys);
  if (listening) arrived.insert(arrived.end(), padKeys.begin(), padKeys.end());
}

bool WebHost::State::deliver(KeySink& keys) {
  takePadEvents();
  const bool any = !arrived.empty();
  while (!arrived.empty()) {
    keys.keyDown(arrived.front());
    arrived.pop_front();
  }
  return any;
}

void WebHost::State::considerRequest() {
  if (ringhunt_page_has_request() == 0 || !considerPageRequest) return;
  if (considerPageRequest()) throw ProgramExit{0, EndedBy::kHost};
}

void WebHost::State::afterWait(std::uint64_t ticksBefore) {
  if (figures.ticks == ticksBefore) return;
  if (figures.ticks % kTicksPerFigures == 0) {
    ringhunt_page_figures(static_cast<double>(figures.ticks), static_cast<double>(figures.stalled),
                          static_cast<double>(figures.pictures), figures.lateness.percentileMs(0.5),
                          figures.lateness.percentileMs(0.99), figures.lateness.maxMs());
  }
}

// The picture is scaled here as the window scales it; the page's place decides its size.
void WebHost::State::fitPicture() {
  const auto size = static_cast<std::int64_t>(ringhunt_page_stage_size());
  picture.fit(static_cast<int>(size / 65536), static_cast<int>(size % 65536));
}

void WebHost::State::present() {
  if (screen == nullptr) return;
  fitPicture();
  if (!picture.draw(*screen)) return;
  const std::vector<int>& spans = picture.spans();
  ringhunt_page_show(reinterpret_cast<const std::uint8_t*>(picture.screenPixels()),
                     reinterpret_cast<const std::uint8_t*>(picture.picturePixels()),
                     picture.width(), picture.height(), spans.data(),
                     static_cast<int>(spans.size() / 2));
  ++figures.pictures;
}

// ---- The seam ---------------------------------------------------------------------------

WebHost::WebHost() : state_(std::make_unique<State>()) {}

WebHost::~WebHost() {
  state_->listen(false);
  ringhunt_page_screenshots(0);
}

void WebHost::programStarting(KeySink& /*keys*/) {
  State& s = *state_;
  s.waits.start(s.nextStartTick);
  s.nextStartTick.reset();
}

Status WebHost::openDisplay(const Screen& screen) {
  State& s = *state_;
  s.screen = &screen;
  ringhunt_page_screenshots(reinterpret_cast<std::uintptr_t>(&s));
  s.picture.invalidate();
  s.listen(true);
  s.present();
  return {};
}

std::uint32_t WebHost::tickOfDay() const { return state_->waits.tickOfDay(); }

void WebHost::collectKeyDowns(KeySink& keys) { state_->deliver(keys); }

void WebHost::holdEmptyPoll(KeySink& keys) {
  State& s = *state_;
  const std::uint64_t ticksBefore = s.figures.ticks;
  s.waits.holdEmptyPoll(s, keys);
  s.afterWait(ticksBefore);
}

bool WebHost::waitOneTick(KeySink& keys) {
  State& s = *state_;
  const std::uint64_t ticksBefore = s.figures.ticks;
  const bool delivered = s.waits.waitOneTick(s, keys);
  s.afterWait(ticksBefore);
  return delivered;
}

void WebHost::closeDisplay() {
  State& s = *state_;
  if (s.screen == nullptr) return;  // a game the page ended closes it after the program
  s.listen(false);
  s.screen = nullptr;
  ringhunt_page_close();
}

void WebHost::reportFatal(std::string_view report) {
  const std::string text(report);
  std::fputs(text.c_str(), stderr);  // the browser's console keeps it too
  ringhunt_page_message(text.c_str(), 1);
  state_->fatalShown = true;
}

void WebHost::sweepRowDone(int y) {
  State& s = *state_;
  if (s.screen != nullptr) s.waits.sweepRowDone(s, y);
}

void WebHost::finish(int status) {
  State& s = *state_;
  s.listen(false);
  if (s.screen != nullptr) closeDisplay();
  if (status == 0) {
    ringhunt_page_message("Game over.", 0);
  } else if (!s.fatalShown) {
    ringhunt_page_message("The game stopped with an error. Reload to play again.", 1);
  }
}

void WebHost::onPageRequest(std::function<bool()> consider) {
  state_->considerPageRequest = std::move(consider);
}

void WebHost::awaitPageRequest() {
  // The page wakes the wait when it makes a request; the timer is only a long stop.
  while (ringhunt_page_has_request() == 0) ringhunt_page_wait(1e9, kWakeForRequest);
}

void WebHost::startAtTick(std::optional<std::uint32_t> tickOfDay) {
  state_->nextStartTick = tickOfDay;
}

}  // namespace ringhunt

// The page's Screenshot button: the rows of the picture as it stands, as the window's Print
// Screen writes it (1600 x 1200, each pixel a 5 x 6 block), for the browser's deflate; then
// the PNG file around the rows it compressed.
extern "C" EMSCRIPTEN_KEEPALIVE void ringhunt_web_screenshot_rows(std::uintptr_t host) {
  const auto& state = *reinterpret_cast<const ringhunt::WebHost::State*>(host);
  const std::vector<std::uint8_t> rows =
      ringhunt::screenPngRows(state.picture.shownIndices(), ringhunt::kPageScreenshotBlock);
  ringhunt_page_screenshot_bytes(rows.data(), static_cast<int>(rows.size()));
}

extern "C" EMSCRIPTEN_KEEPALIVE void ringhunt_web_screenshot_file(const std::uint8_t* zlibRows,
                                                                  int size) {
  const std::vector<std::uint8_t> file =
      ringhunt::screenPngAround(std::span(zlibRows, static_cast<std::size_t>(std::max(size, 0))),
                                ringhunt::kPageScreenshotBlock);
  ringhunt_page_screenshot_bytes(file.data(), static_cast<int>(file.size()));
}

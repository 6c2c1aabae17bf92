// The event pump on SDL's own event queue (no window needed): a character key paired with
// its text whether the text comes in the same pump or a later one, the layout guess once
// the text's grace is over, and the order of keys kept.
#include "hosts/sdl/event_pump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hosts/realtime/tick_waits.h"

namespace ringhunt {
namespace {

struct NoWindow final : WindowEvents {
  void windowChanged() override {}
  void toggleFullscreen() override {}
  void screenshotWanted() override { ++screenshots; }
  void pointerMoved(int, int) override {}
  void systemEvent(const SDL_Event&) override {}
  int screenshots = 0;
};

struct Sink final : KeySink {
  KeyFate keyDown(const KeyDown& key) override {
    keys.push_back(key);
    return KeyFate::kQueued;
  }
  std::vector<KeyDown> keys;
};

KeyDown byte(char c) { return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(c))); }

class EventPumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  void pushKeyDown(SDL_Scancode scancode, SDL_Keycode keycode, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  void pushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  NoWindow window;
  std::int64_t now = 1'000'000'000;
  EventPump pump{window, [this] { return now; }};
  Sink sink;
};

TEST_F(EventPumpTest, TextInTheSamePumpIsTheKeysCharacter) {
  pushKeyDown(SDL_SCANCODE_2, SDLK_2);
  pushText("\"");  // a layout with the quote on the 2 key
  EXPECT_TRUE(pump.drain(sink));
  EXPECT_EQ(sink.keys, std::vector<KeyDown>{byte('"')});
}

TEST_F(EventPumpTest, TextInALaterPumpIsPairedWithItsKeyDown) {
  pushKeyDown(SDL_SCANCODE_A, SDLK_a);
  EXPECT_FALSE(pump.drain(sink));  // an input method has not sent the text yet
  now += kKeyTextGraceNs / 2;
  pushText("q");
  EXPECT_TRUE(pump.drain(sink));
  EXPECT_EQ(sink.keys, std::vector<KeyDown>{byte('q')});
  now += kKeyTextGraceNs;
  EXPECT_FALSE(pump.drain(sink));
  EXPECT_EQ(sink.keys.size(), 1u);
}

TEST_F(EventPumpTest, AKeyWithoutTextIsItsLayoutGuessOnceTheGraceIsOver) {
  pushKeyDown(SDL_SCANCODE_A, SDLK_a);
  EXPECT_FALSE(pump.drain(sink));
  now += kKeyTextGraceNs;
  EXPECT_TRUE(pump.drain(sink));
  EXPECT_EQ(sink.keys, std::vector<KeyDown>{byte('a')});
  pushText("x");  // too late: no key-down is waiting for it
  EXPECT_FALSE(pump.drain(sink));
  EXPECT_EQ(sink.keys.size(), 1u);
}

TEST_F(EventPumpTest, AnotherKeyDownHandsOverTheWaitingOneFirst) {
  pushKeyDown(SDL_SCANCODE_A, SDLK_a);
  pushKeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  pushKeyDown(SDL_SCANCODE_B, SDLK_b);
  pushText("b");
  EXPECT_TRUE(pump.drain(sink));
  EXPECT_EQ(sink.keys, (std::vector<KeyDown>{byte('a'), byte(27), byte('b')}));
}

TEST_F(EventPumpTest, AWaitForEventsEndsWithTheGrace) {
  pushKeyDown(SDL_SCANCODE_A, SDLK_a);
  EXPECT_FALSE(pump.drain(sink));
  now += kKeyTextGraceNs;
  // A long wait would hold the key: it is handed over at once instead.
  EXPECT_TRUE(pump.waitForEvent(2'000, sink));
  EXPECT_EQ(sink.keys, std::vector<KeyDown>{byte('a')});
}

TEST_F(EventPumpTest, AClockThatSeesInputWaitsInSdlsPlace) {
  std::vector<std::int64_t> deadlines;
  EventPump onClock{window, [this] { return now; }, ArrowKeys::kScanCodes,
                    [&deadlines](std::int64_t deadlineNs) {
                      deadlines.push_back(deadlineNs);
                      return true;
                    }};
  pushKeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  pushKeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  // Woken, it handles every event waiting, not SDL's one.
  EXPECT_TRUE(onClock.waitForEvent(20, sink));
  EXPECT_EQ(sink.keys, (std::vector<KeyDown>{byte(27), byte(27)}));
  EXPECT_EQ(deadlines, std::vector<std::int64_t>{now + 20 * kNsPerMs});

  // A key waiting for its text still ends the wait with its grace.
  pushKeyDown(SDL_SCANCODE_A, SDLK_a);
  EXPECT_FALSE(onClock.drain(sink));
  now += kKeyTextGraceNs - 5 * kNsPerMs;
  EXPECT_FALSE(onClock.waitForEvent(20, sink));
  EXPECT_EQ(deadlines.back(), now + 5 * kNsPerMs);
}

TEST_F(EventPumpTest, AClockBlindToInputLeavesTheWaitToSdl) {
  int asked = 0;
  EventPump blind{window, [this] { return now; }, ArrowKeys::kScanCodes,
                  [&asked](std::int64_t) { return ++asked, false; }};
  pushKeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  EXPECT_TRUE(blind.waitForEvent(2'000, sink));
  EXPECT_EQ(sink.keys, std::vector<KeyDown>{byte(27)});
  EXPECT_EQ(asked, 1);
}

TEST_F(EventPumpTest, PrintScreenIsAKeyDownThatQueuesNothingAndOneScreenshot) {
  pushKeyDown(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN);
  pushKeyDown(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, true);  // held: the key repeats
  EXPECT_TRUE(pump.drain(sink));
  EXPECT_EQ(sink.keys, (std::vector<KeyDown>{KeyDown::modifier(), KeyDown::modifier()}));
  EXPECT_EQ(window.screenshots, 1);
}

TEST_F(EventPumpTest, F12IsAScreenshotAndNoKeyAtAll) {
  pushKeyDown(SDL_SCANCODE_F12, SDLK_F12);
  pushKeyDown(SDL_SCANCODE_F12, SDLK_F12, true);
  EXPECT_FALSE(pump.drain(sink));
  EXPECT_TRUE(sink.keys.empty());
  EXPECT_EQ(window.screenshots, 1);
}

TEST_F(EventPumpTest, TheCursorKeysSteerWhenAskedTo) {
  EventPump steering{window, [this] { return now; }, ArrowKeys::kSteer};
  pushKeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT);
  pushKeyDown(SDL_SCANCODE_UP, SDLK_UP);
  EXPECT_TRUE(steering.drain(sink));
  pushKeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT);
  EXPECT_TRUE(pump.drain(sink));
  EXPECT_EQ(sink.keys,
            (std::vector<KeyDown>{byte('4'), byte('8'), KeyDown::of(KeyString::extended(75))}));
}

}  // namespace
}  // namespace ringhunt

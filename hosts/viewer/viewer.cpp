// The viewer's keys and its loop over a host's ticks.
#include "hosts/viewer/viewer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "hosts/keyboard/scan_codes.h"
#include "platform/screen.h"

namespace ringhunt {
namespace {

// Positions are kept in quarter ticks so that the slow speeds stay whole numbers: entry 2, the
// starting speed, adds 4 quarters, one whole tick. The order must match kSpeedNames, since speed_
// indexes both.
constexpr std::array<std::uint64_t, ViewerControls::kSpeeds> kQuartersPerTick{1,  2,  4, 8,
                                                                              16, 32, 64};
constexpr std::array<const char*, ViewerControls::kSpeeds> kSpeedNames{"1/4x", "1/2x", "1x", "2x",
                                                                       "4x",   "8x",   "16x"};

// The kinds Page Up and Page Down stop at; both searches pass over other marks.
bool isMark(const TimelineMark& mark) {
  return mark.kind == TimelineMark::Kind::kKill || mark.kind == TimelineMark::Kind::kDeath ||
         mark.kind == TimelineMark::Kind::kWin;
}

// Hands the key strings over as they come; the viewer has no queue limit of its own.
class ViewerKeys final : public KeySink {
 public:
  KeyFate keyDown(const KeyDown& key) override {
    // Modifiers and dead keys carry no string for ViewerControls::key(), so they are dropped here.
    if (key.kind != KeyDown::Kind::kKey) return KeyFate::kNotQueued;
    keys.push_back(key.key);
    return KeyFate::kQueued;
  }
  std::vector<KeyString> keys;
};

}  // namespace

ViewerControls::ViewerControls(Timeline& timeline, std::uint64_t startTick)
    : timeline_(timeline), quarters_(std::min(startTick, timeline.endTick()) * 4) {}

void ViewerControls::seek(std::uint64_t tick) {
  // Clamping comes before the multiplication, so a huge `tick` cannot overflow it. Any quarters
  // already run within the current tick are dropped.
  quarters_ = std::min(tick, timeline_.endTick()) * 4;
}

bool ViewerControls::key(const KeyString& key) {
  if (key.is(kEscape)) return false;
  if (key.is(' ')) {
    paused_ = !paused_;
  } else if (key.is('.') || key == KeyString::extended(scan_code::kRight)) {
    // Pausing first makes this a single step. From 43 quarters, tick() is 10 and the seek lands on
    // 44, the start of tick 11.
    paused_ = true;
    seek(tick() + 1);
  } else if (key.is('+') || key.is('=')) {
    speed_ = std::min(speed_ + 1, kSpeeds - 1);
  } else if (key.is('-') || key.is('_')) {
    speed_ = std::max(speed_ - 1, 0);
  } else if (key == KeyString::extended(scan_code::kHome)) {
    seek(0);
  } else if (key == KeyString::extended(scan_code::kPageDown)) {
    const auto& marks = timeline_.marks();
    // The first hit is the nearest one only while marks() is in tick order; the backward search
    // below relies on that too.
    const auto next = std::find_if(marks.begin(), marks.end(), [this](const TimelineMark& m) {
      return isMark(m) && m.tick > tick();
    });
    // With no later mark the position stays where it is, whereas Page Up falls back to tick 0.
    if (next != marks.end()) seek(next->tick);
  } else if (key == KeyString::extended(scan_code::kPageUp)) {
    const auto& marks = timeline_.marks();
    // Strictly earlier, so pressing the key while paused on a mark goes on to the one before it.
    const auto previous = std::find_if(marks.rbegin(), marks.rend(), [this](const TimelineMark& m) {
      return isMark(m) && m.tick < tick();
    });
    seek(previous != marks.rend() ? previous->tick : 0);
  } else if (key.length == 1 && key.bytes[0] >= '0' && key.bytes[0] <= '9') {
    // Multiplying before dividing keeps the precision: with an end tick of 1005, '3' gives 3015 /
    // 10 = 301, not 300.
    seek(timeline_.endTick() * static_cast<std::uint64_t>(key.bytes[0] - '0') / 10);
  }
  return true;
}

void ViewerControls::tickPassed() {
  if (paused_) return;
  quarters_ += kQuartersPerTick[static_cast<std::size_t>(speed_)];
  // A fast step can overshoot: with the end at 400 quarters, 390 + 64 is pulled back to 400.
  // Resuming there pauses again on the next tick.
  if (quarters_ >= timeline_.endTick() * 4) {
    quarters_ = timeline_.endTick() * 4;
    paused_ = true;
  }
}

std::string ViewerControls::speedText() const {
  return kSpeedNames[static_cast<std::size_t>(speed_)];
}

std::string ViewerControls::status() const {
  const auto seconds = static_cast<unsigned long long>(static_cast<double>(tick()) * kTickSeconds);
  std::array<char, 96> text{};
  std::snprintf(text.data(), text.size(), "tick %llu  %llu:%02llu  score %d  %s%s",
                static_cast<unsigned long long>(tick()), seconds / 60, seconds % 60,
                timeline_.scoreAt(tick()), speedText().c_str(),
                paused_ ? (tick() == timeline_.endTick() ? "  end" : "  paused") : "");
  return text.data();
}

int runViewer(Host& host, Timeline& timeline, std::uint64_t startTick,
              const std::function<void(std::string_view)>& status) {
  ViewerControls controls(timeline, startTick);
  ViewerKeys keys;
  Screen shown;
  std::string said;
  try {
    host.programStarting(keys);
    if (Status opened = host.openDisplay(shown); !opened.ok()) {
      return report(stderr, "ringhunt", opened);
    }
    for (;;) {
      // Assigned in place because a host may hold on to the Screen given to openDisplay(), as
      // WebHost does by address; `shown` has to outlive the display.
      shown = timeline.pictureAt(controls.tick());
      if (std::string now = controls.status(); now != said) {
        said = std::move(now);
        if (status) status(said);
      }
      // ViewerKeys only appends, so without this the last tick's keys would act again.
      keys.keys.clear();
      host.waitOneTick(keys);
      for (const KeyString& key : keys.keys) {
        if (!controls.key(key)) {
          host.closeDisplay();
          return 0;
        }
      }
      // Runs after the keys, so a '.' has already paused and its step stays one tick. A seek made
      // while running at 1x is shown one tick past its target.
      controls.tickPassed();
    }
  } catch (const ProgramExit& exit) {
    // A host ends the viewer from inside a call by throwing, as WebHost does when it takes a page
    // request.
    return exit.status;
  }
}

}  // namespace ringhunt

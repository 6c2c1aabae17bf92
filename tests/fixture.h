// Test helpers: a layer over the scripted host with short verbs to press keys, run the
// clock and read pixels back, and whole runs' trace lines.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/script.h"
#include "game/program.h"
#include "hosts/scripted/scripted_host.h"
#include "hosts/scripted/scripted_trace.h"
#include "hosts/session/live_trace.h"
#include "platform/layer.h"
#include "support/text_reading.h"

namespace ringhunt::testing {

inline KeyDown key(std::string_view token) {
  auto parsed = parseKeyToken(token);
  EXPECT_TRUE(parsed) << token;
  return parsed.value_or(KeyDown::modifier());
}

// The generator state whose next draw is `next` / 2^24: the step is a bijection, so it can be
// run backwards, which lets a test choose the value a rule draws.
inline std::uint32_t stateBeforeDraw(std::uint32_t next) {
  constexpr std::uint32_t kMultiplier = 0xFD43FD, kIncrement = 0xC39EC3, kMask = 0xFFFFFF;
  std::uint32_t inverse = kMultiplier;  // Newton's iteration doubles the correct bits each time
  for (int i = 0; i < 5; ++i) inverse = (inverse * (2 - kMultiplier * inverse)) & kMask;
  return ((next - kIncrement) * inverse) & kMask;
}

// A draw whose integer part of (draw * range) is `value`.
inline std::uint32_t stateDrawing(int value, int range) {
  return stateBeforeDraw(
      static_cast<std::uint32_t>((std::uint64_t{1} << 24) * static_cast<std::uint64_t>(value) /
                                     static_cast<std::uint64_t>(range) +
                                 1));
}

// A whole run in virtual time: the frame lines the replay tool writes, then its closing
// line.
inline std::vector<std::string> traceOf(ScriptEvents events, std::uint32_t startTick,
                                        std::uint64_t maxTicks = ScriptedHost::kDefaultMaxTicks) {
  std::vector<std::string> lines;
  ScriptedHost host(std::move(events), startTick, maxTicks);
  TickCount count;
  LiveTrace trace(count, [&](std::string_view line) { lines.emplace_back(line); });
  std::optional<Layer> layer;
  runScriptedTrace(host, count, layer, trace);
  return lines;
}

inline std::vector<std::string> traceOf(const Script& script,
                                        std::uint64_t maxTicks = ScriptedHost::kDefaultMaxTicks) {
  return traceOf(script.events, script.startTick.value_or(0), maxTicks);
}

// A layer whose screen is open, over a scripted host built from `pressAt` calls.
class LayerFixture : public ::testing::Test {
 protected:
  void pressAt(std::uint32_t tick, std::string_view token) {
    events_.push_back({tick, key(token)});
  }
  void startAtTick(std::uint32_t tick) { startTick_ = tick; }

  // Builds the host and the layer; the events of tick 0 arrive now.
  Layer& layer() {
    if (!layer_) {
      host_ = std::make_unique<ScriptedHost>(events_, startTick_, maxTicks_);
      layer_ = std::make_unique<Layer>(*host_);
      openScreen(*layer_);
    }
    return *layer_;
  }
  ScriptedHost& host() {
    layer();
    return *host_;
  }
  std::int16_t pixel(int x, int y) {
    return getPixel(layer().screen, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }
  // The characters shown from (row, column) on, read back from the pixels: '?' for a cell
  // that holds no glyph in a single colour on black.
  std::string textAt(int row, int column, int count) {
    return readText(pixelsOf(layer().screen), row, column, count);
  }
  int litPixels() {
    int lit = 0;
    for (auto p : layer().screen.pixels) lit += p != 0;
    return lit;
  }

  ScriptEvents events_;
  std::uint32_t startTick_ = 0;
  std::uint64_t maxTicks_ = ScriptedHost::kDefaultMaxTicks;
  std::unique_ptr<ScriptedHost> host_;
  std::unique_ptr<Layer> layer_;
};

}  // namespace ringhunt::testing

// Test helpers: a layer over the scripted host with short verbs to press keys, run the
// clock and read pixels back.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/layer.h"
#include "platform/scripted/script.h"
#include "platform/scripted/scripted_host.h"

namespace ringhunt::testing {

inline KeyDown key(std::string_view token) {
  auto parsed = parseKeyToken(token);
  EXPECT_TRUE(parsed) << token;
  return parsed.value_or(KeyDown::modifier());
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
  int litPixels() {
    int lit = 0;
    for (auto p : layer().screen.pixels) lit += p != 0;
    return lit;
  }

  std::vector<ScriptEvent> events_;
  std::uint32_t startTick_ = 0;
  std::uint64_t maxTicks_ = ScriptedHost::kDefaultMaxTicks;
  std::unique_ptr<ScriptedHost> host_;
  std::unique_ptr<Layer> layer_;
};

}  // namespace ringhunt::testing

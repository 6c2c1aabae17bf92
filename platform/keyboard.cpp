// Polling and the pause, written once over the host's waits.
#include "platform/keyboard.h"

#include <cmath>

#include "platform/host.h"
#include "platform/layer.h"

namespace ringhunt {

KeyString pollKey(Layer& layer) {
  layer.host.collectKeyDowns(layer);
  const KeyString key = layer.keys.popString();
  // The poll's result is settled before the clock may move on.
  if (key.empty()) layer.host.holdEmptyPoll(layer);
  return key;
}

std::optional<std::uint32_t> pauseLimitTicks(std::int32_t seconds) {
  if (seconds < 1 || seconds > 131071) return std::nullopt;
  const auto fifth = static_cast<std::uint32_t>(std::nearbyint(seconds / 5.0));
  return 18u * static_cast<std::uint32_t>(seconds) + fifth;
}

void pauseForKey(Layer& layer, std::int32_t seconds) {
  const std::optional<std::uint32_t> limit = pauseLimitTicks(seconds);
  // Key-downs that were already waiting belong before the call and do not end it.
  layer.host.collectKeyDowns(layer);
  for (std::uint32_t elapsed = 1;; ++elapsed) {
    if (layer.host.waitOneTick(layer)) return;
    if (limit && elapsed == *limit) return;
  }
}

}  // namespace ringhunt

// The game's side of the keyboard: polling the queue, and the pause that ends on the first
// key-down or at its tick limit.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/keys.h"

namespace ringhunt {

struct Layer;

// The oldest queued key's string, or the empty string. On an empty queue the host may hold
// the call until the next tick or key-down; the rules cannot tell.
KeyString pollKey(Layer& layer);

// The pause's limit in ticks: 18n + n/5 rounded to nearest for 1 <= n <= 131071 (910 for
// 50); no limit otherwise.
std::optional<std::uint32_t> pauseLimitTicks(std::int32_t seconds);

// Returns at the first key-down after the call (modifiers included), or at the limit's
// tick. Takes nothing from the queue; the key that ended it is queued like any other.
void pauseForKey(Layer& layer, std::int32_t seconds);

}  // namespace ringhunt

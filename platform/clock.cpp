// Conversion of the rules clock's tick count to the seconds the game reads.
#include "platform/clock.h"

#include "platform/host.h"
#include "platform/layer.h"

namespace ringhunt {

std::uint32_t hundredthsForTick(std::uint32_t tickOfDay) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(tickOfDay % kTicksPerDay) *
                                    kHundredthsPerDay / kTicksPerDay);
}

float secondsForHundredths(std::uint32_t hundredths) {
  // The quotient is correctly rounded to double and then to float; a test checks against a
  // single correct rounding for every hundredth of the day that no double rounding differs.
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

float clockSeconds(const Layer& layer) {
  return secondsForHundredths(hundredthsForTick(layer.host.tickOfDay()));
}

}  // namespace ringhunt

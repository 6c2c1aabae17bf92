// The kept games' cache reader on any bytes: it gives a cache or none, never a summary it
// cannot write back, and what it gives reads back the same from its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/kept_games.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ringhunt::SummaryCache cache = ringhunt::parseCache(text, "1.0.0");
  if (ringhunt::parseCache(ringhunt::cacheText(cache, "1.0.0"), "1.0.0") != cache) std::abort();
  return 0;
}

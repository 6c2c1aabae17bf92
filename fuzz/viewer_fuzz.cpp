// A recording as the page's tools and both viewers take it, on any text: its summary is a
// reason in one line or games that lie within the replay, and its film gives the same
// picture of a tick however it is reached (from the start, after a later tick, after an
// earlier one). Recordings that would replay for long are left to the replay target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "app/recording_summary.h"
#include "formats/script.h"
#include "hosts/viewer/timeline.h"

namespace {

constexpr std::uint64_t kLongestFuzzedReplay = 20000;

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = ringhunt::parseScript(text);
  if (std::holds_alternative<ringhunt::Status>(parsed)) return 0;
  ringhunt::Script& script = std::get<ringhunt::Script>(parsed);
  const std::uint64_t proved = ringhunt::provedTick(text, script);
  if (proved > kLongestFuzzedReplay) return 0;

  auto summarized = ringhunt::summarizeRecording(text);
  require(std::holds_alternative<ringhunt::RecordingSummary>(summarized));
  const auto& summary = std::get<ringhunt::RecordingSummary>(summarized);
  for (const ringhunt::KeptGame& game : summary.games) {
    require(game.firstTick + game.ticks <= summary.stopTick + 1);
  }

  ringhunt::Timeline film(std::move(script), proved, 64);
  const std::uint64_t end = film.endTick();
  const std::uint64_t ticks[] = {end / 2, end, end / 3, 1, end / 2};
  const ringhunt::Screen first = film.pictureAt(ticks[0]);
  for (const std::uint64_t tick : ticks) film.pictureAt(tick);
  require(film.pictureAt(ticks[0]).pixels == first.pixels);
  return 0;
}

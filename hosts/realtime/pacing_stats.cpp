// The lateness histogram and the statistics line.
#include "hosts/realtime/pacing_stats.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace ringhunt {

// Gathers tick timing into a histogram and prints it as one statistics line. countTick() feeds the
// figures tick by tick; pacingLine() later reads the percentiles and totals back out. Lateness is
// stored as counts per fixed step, so percentiles are exact only to a step, while the maximum is
// kept to the nanosecond. Early ticks fall into the first step and very late ones into the last.
void LatenessHistogram::add(std::int64_t ns) {
  const auto step = static_cast<std::size_t>(std::clamp<std::int64_t>(ns / kStepNs, 0, kSteps - 1));
  ++counts_[step];
  ++total_;
  max_ = std::max(max_, ns);
}

double LatenessHistogram::percentileMs(double fraction) const {
  if (total_ == 0) return 0;
  // The rank of the wanted sample, from 1: for 100 samples and 0.5, 49.5 is cut to 49 and gives
  // the 50th.
  const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total_ - 1)) + 1;
  std::uint64_t seen = 0;
  for (std::size_t step = 0; step < counts_.size(); ++step) {
    seen += counts_[step];
    // Answers with the step's upper edge, so a sample in the first step reads as one whole step,
    // not 0.
    if (seen >= wanted) return static_cast<double>(step + 1) * static_cast<double>(kStepNs) / 1e6;
  }
  return maxMs();
}

std::string pacingLine(const PacingFigures& figures, double cpuSeconds) {
  const double playSeconds = static_cast<double>(figures.playNs) / 1e9;
  char line[512];
  const int length = std::snprintf(
      line, sizeof line,
      "ringhunt: frames %llu, ticks %llu, %.2f ticks/s in play, tick lateness p50 %.2f p99 %.2f "
      "max %.2f ms, ticks lost to stalls %llu, ticks passed in death sweeps %llu, cpu %.2f s "
      "(%.2f s showing pictures), pictures shown %llu\n",
      static_cast<unsigned long long>(figures.frames),
      static_cast<unsigned long long>(figures.ticks),
      playSeconds > 0 ? static_cast<double>(figures.playTicks) / playSeconds : 0.0,
      figures.lateness.percentileMs(0.5), figures.lateness.percentileMs(0.99),
      figures.lateness.maxMs(), static_cast<unsigned long long>(figures.stalled),
      static_cast<unsigned long long>(figures.paced), cpuSeconds,
      static_cast<double>(figures.presentCpuNs) / 1e9,
      static_cast<unsigned long long>(figures.pictures));
  // snprintf returns the length the full text needs, or a negative number on failure; the clamp
  // gives a cut line or an empty one and never reads past the buffer.
  return std::string(line, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof line} - 1)));
}

bool pacingLineWanted(const char* value) {
  if (value == nullptr) return false;
  const std::string_view text(value);
  for (const std::string_view off : {"", "0", "false", "no", "off"}) {
    if (text.size() == off.size() &&
        std::equal(text.begin(), text.end(), off.begin(), [](char a, char b) {
          // Only the value's letters are lowered, as the list is lower case already: "OFF" matches
          // "off", while "00" matches nothing and turns the line on.
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return false;
    }
  }
  return true;
}

void writePacingLine(const PacingFigures& figures, double cpuSeconds) {
  const std::string line = pacingLine(figures, cpuSeconds);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void countTick(PacingFigures& figures, TickSchedule& schedule, const TickSchedule::Due& due,
               std::optional<std::int64_t> lateNs) {
  if (lateNs) figures.lateness.add(*lateNs);
  // `dropped` includes the paced ticks, so 5 dropped with 3 paced adds 2 to the stalls. It must
  // not be less than `paced`.
  figures.stalled += due.dropped - due.paced;
  figures.paced += due.paced;
  ++figures.ticks;
  schedule.count(due);
}

}  // namespace ringhunt

// The replay behind every verdict, with its three bounds: the recording's size, the game's
// length in ticks, and the processor time of the replay.
#include "board/verifier.h"

#include <ctime>
#include <new>
#include <optional>

#include "app/version.h"
#include "formats/script.h"
#include "game/program.h"
#include "hosts/scripted/scripted_host.h"
#include "hosts/session/session_clock.h"
#include "platform/layer.h"

namespace ringhunt::board {
namespace {

// The frames' best score.
class ScoreWatch final : public GameObserver {
 public:
  void frameEnded(const GameState& state, FrameOutcome, const Screen&) override {
    best_ = frames_ == 0 ? state.score : std::max<std::int32_t>(best_, state.score);
    ++frames_;
  }
  std::uint64_t frames() const { return frames_; }
  std::int32_t best() const { return best_; }

 private:
  std::uint64_t frames_ = 0;
  std::int32_t best_ = 0;
};

struct OutOfTime {};

// How often the replay looks at its processor time: rarely enough to cost nothing.
constexpr std::uint64_t kTicksBetweenCpuChecks = 512;

std::chrono::nanoseconds threadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
}

// "# cut short at tick T", the comment a recorder writes when the game was ended from outside
// (a closed window): its replay stops at T, as the replay tool's --max-ticks T does.
std::optional<std::uint64_t> cutShortTick(std::string_view text) {
  constexpr std::string_view kCutShort = "\n# cut short at tick ";
  const std::size_t at = text.rfind(kCutShort);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view digits = text.substr(at + kCutShort.size());
  digits = digits.substr(0, digits.find_first_of("\r\n"));
  return parseDecimal(digits, UINT64_MAX);
}

// The V of the header's ", version V", when it has one.
std::optional<std::string_view> recordedVersion(std::string_view text) {
  const std::string_view header = text.substr(0, text.find('\n'));
  constexpr std::string_view kVersionField = ", version ";
  const std::size_t at = header.find(kVersionField);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view version = header.substr(at + kVersionField.size());
  version = version.substr(0, version.find_first_of(", \r"));
  return version;
}

std::string_view majorOf(std::string_view version) { return version.substr(0, version.find('.')); }

}  // namespace

Verdict verifyRecording(std::string_view text, const VerifyLimits& limits) {
  if (text.size() > limits.maxBytes) {
    return Refusal{
        413, "the recording is larger than " + std::to_string(limits.maxBytes >> 10) + " KiB"};
  }
  if (!text.starts_with(kRecordingHeaderStart)) {
    return Refusal{422, "not a recording: its first line is not \"" +
                            std::string(kRecordingHeaderStart) + " N\""};
  }
  if (const auto version = recordedVersion(text);
      version && majorOf(*version) != majorOf(kVersion)) {
    return Refusal{422, "the recording is of version " + std::string(*version) +
                            ", and this board plays version " + std::string(kVersion)};
  }
  auto parsed = parseScript(text);
  if (const auto* bad = std::get_if<Status>(&parsed)) {
    return Refusal{422, "line " + std::to_string(bad->line) + ": " + bad->reason};
  }
  Script& script = std::get<Script>(parsed);
  const std::uint32_t startTick = script.startTick.value_or(0);

  const std::optional<std::uint64_t> cutAt = cutShortTick(text);
  if (cutAt && *cutAt > limits.maxTicks) {
    return Refusal{422, "the game is longer than two hours"};
  }
  ScriptedHost host(std::move(script.events), startTick, cutAt.value_or(limits.maxTicks));
  const auto cpuLimit = threadCpuTime() + limits.maxCpu;
  host.onTick([cpuLimit](std::uint64_t tick) {
    if (tick % kTicksBetweenCpuChecks == 0 && threadCpuTime() > cpuLimit) throw OutOfTime{};
  });
  ScoreWatch watch;
  // The ticks by the rules clock, counted as the trace counts them.
  TickCount ticks;
  std::optional<Layer> layer;
  std::optional<std::uint64_t> stoppedAt;
  ProgramEnd end{};
  try {
    end = runCounted(host, ticks, layer, watch);
  } catch (const TickLimitReached& reached) {
    stoppedAt = reached.tick;
  } catch (const OutOfTime&) {
    return Refusal{503, "the replay took too long on this server; try again later"};
  } catch (const std::bad_alloc&) {
    return Refusal{503, "the server ran out of memory replaying the recording"};
  }
  if (stoppedAt && !cutAt) {
    return Refusal{422, "the game does not end within two hours (" +
                            std::to_string(limits.maxTicks) + " ticks)"};
  }
  if (!stoppedAt && end.status != 0) {
    return Refusal{422, "the program stopped with status " + std::to_string(end.status)};
  }
  if (watch.frames() == 0) return Refusal{422, "the recording plays no game"};
  return Verified{watch.best(), stoppedAt ? *stoppedAt : ticks.ticks(), startTick};
}

}  // namespace ringhunt::board

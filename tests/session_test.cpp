// Recordings, live traces and playback over a host that hands key-downs over the way the
// window does, checked against the replay of what was recorded.
#include "app/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "app/version.h"
#include "fixture.h"
#include "formats/recording.h"
#include "formats/script.h"
#include "formats/trace.h"
#include "game/program.h"
#include "hosts/scripted/scripted_host.h"
#include "hosts/session/relay_host.h"
#include "platform/layer.h"

namespace ringhunt::testing {
namespace {

// A key-down that reaches the host during tick `tick`, in time for the host's `call`-th
// call (0 first) of that tick that can hand keys over.
struct Arrival {
  std::uint32_t tick;
  int call;
  std::string_view token;
};

// How the host ends the program from outside: in its first hold or wait of tick `at`, with
// `status` (1 for a window destroyed by another program), after handing over `lastKey`
// when there is one (a key-down read from the same batch of events as the close).
struct Close {
  std::uint64_t at = UINT64_MAX;
  int status = 0;
  std::string_view lastKey = {};
};

// Hands key-downs over in the window host's order: a poll takes what has arrived; a hold
// with keys arrived ends early without counting; a wait hands its tick's keys over, then
// counts the tick.
class LiveLikeHost final : public Host {
 public:
  LiveLikeHost(std::vector<Arrival> arrivals, std::uint32_t startTick, Close close = {})
      : arrivals_(std::move(arrivals)), startTick_(startTick), close_(close) {}

  std::vector<std::string_view> ignoredByPlayback;  // arrivals the layer never took
  Status displayFailure;                            // openDisplay's failure, if any

  void programStarting(KeySink&) override {}
  Status openDisplay(const Screen&) override { return displayFailure; }
  std::uint32_t tickOfDay() const override {
    return static_cast<std::uint32_t>((startTick_ + ticks_) % kTicksPerDay);
  }
  void collectKeyDowns(KeySink& keys) override { handArrived(keys); }
  void holdEmptyPoll(KeySink& keys) override {
    if (handArrived(keys)) return;
    closeIfDue(keys);
    ++ticks_;
  }
  bool waitOneTick(KeySink& keys) override {
    const bool any = handArrived(keys);
    closeIfDue(keys);
    ++ticks_;
    return any;
  }
  void closeDisplay() override {}
  void reportFatal(std::string_view) override {}

 private:
  bool handArrived(KeySink& keys) {
    bool any = false;
    while (next_ < arrivals_.size() && arrivals_[next_].tick <= ticks_ &&
           (arrivals_[next_].tick < ticks_ || arrivals_[next_].call <= callsThisTick_)) {
      any = true;
      keys.keyDown(key(arrivals_[next_++].token));
    }
    if (ticks_ != callTick_) callTick_ = ticks_, callsThisTick_ = 0;
    ++callsThisTick_;
    return any;
  }
  void closeIfDue(KeySink& keys) {
    if (ticks_ < close_.at) return;
    if (!close_.lastKey.empty()) keys.keyDown(key(close_.lastKey));
    throw ProgramExit{close_.status};
  }

  std::vector<Arrival> arrivals_;
  std::size_t next_ = 0;
  std::uint32_t startTick_;
  Close close_;
  std::uint64_t ticks_ = 0;
  std::uint64_t callTick_ = 0;
  int callsThisTick_ = 0;
};

struct Lines {
  std::vector<std::string> recording, trace;
  int status = -1;
};

Lines playLive(Host& host, std::optional<ScriptEvents> playback = std::nullopt) {
  Lines lines;
  SessionExtras extras;
  extras.recordingLine = [&](std::string_view l) { lines.recording.emplace_back(l); };
  extras.traceLine = [&](std::string_view l) { lines.trace.emplace_back(l); };
  extras.playback = std::move(playback);
  lines.status = runSession(host, std::move(extras));
  return lines;
}

Script parsed(const std::vector<std::string>& recording) {
  std::string text;
  for (const std::string& line : recording) text += line + "\n";
  auto script = parseScript(text);
  if (const auto* error = std::get_if<Status>(&script)) {
    ADD_FAILURE() << "line " << error->line << ": " << error->reason;
    return {};
  }
  return std::get<Script>(script);
}

// Compared whole, with the first difference named.
void expectSameTrace(const std::vector<std::string>& live, const std::vector<std::string>& replay) {
  for (std::size_t i = 0; i < std::min(live.size(), replay.size()); ++i) {
    ASSERT_EQ(live[i], replay[i]) << "first difference at line " << i + 1;
  }
  ASSERT_EQ(live.size(), replay.size());
}

// A game across midnight: a key that ends the pause arrives during the pause's wait, every
// token kind, a burst of 17 in one poll, the death, "y", a second game and Esc.
const std::vector<Arrival> kWholeSession{
    {3, 0, "mod"},       {6, 0, "6"},         {6, 2, "6"},          {40, 1, "2"},
    {41, 1, "dead"},     {80, 1, "4"},        {80, 1, "ext:75"},    {90, 1, "x"},
    {90, 2, "ext:63"},   {91, 1, "ctrl-c"},   {92, 1, "space"},     {93, 1, "byte:28"},
    {94, 1, "enter"},    {94, 2, "tab"},      {95, 1, "backspace"}, {95, 1, "#"},
    {96, 1, "byte:127"}, {96, 1, "byte:200"}, {120, 1, "8"},        {160, 1, "6"},
    {161, 1, "byte:52"}, {200, 1, "2"},       {260, 1, "5"},        {300, 1, "4"},
    {330, 1, "6"},       {360, 1, "2"},       {400, 1, "8"},        {1000, 1, "Y"},
    {1100, 1, "8"},      {1200, 1, "esc"},
};
constexpr std::uint32_t kBeforeMidnight = kTicksPerDay - 150;

std::vector<Arrival> withBurst(std::vector<Arrival> arrivals, std::uint32_t tick) {
  for (int i = 0; i < 17; ++i) arrivals.push_back({tick, 1, i % 2 == 0 ? "4" : "6"});
  std::stable_sort(arrivals.begin(), arrivals.end(),
                   [](const Arrival& a, const Arrival& b) { return a.tick < b.tick; });
  return arrivals;
}

TEST(Recording, ReplayOfAWholeLiveSessionGivesItsTraceLineForLine) {
  LiveLikeHost host(withBurst(kWholeSession, 150), kBeforeMidnight);
  const Lines live = playLive(host);
  ASSERT_EQ(live.status, 0);
  ASSERT_FALSE(live.recording.empty());
  EXPECT_EQ(live.recording[0], "# ringhunt recording, start tick " +
                                   std::to_string(kBeforeMidnight) + ", version " +
                                   std::string(kVersion));
  // Every key-down the layer took, lost ones included, in order: the session's arrivals
  // up to the Esc that ended it.
  const std::vector<Arrival> arrivals = withBurst(kWholeSession, 150);
  ASSERT_EQ(live.recording.size(), 1 + arrivals.size());
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    const std::string& line = live.recording[i + 1];
    EXPECT_EQ(line.substr(line.find(' ') + 1), keyToken(key(arrivals[i].token))) << line;
  }
  const Script script = parsed(live.recording);
  EXPECT_EQ(script.startTick, kBeforeMidnight);
  // The pause's key came in its wait and belongs to the tick that wait counted.
  EXPECT_EQ(live.recording[1], "4 mod");
  EXPECT_TRUE(
      std::count_if(live.trace.begin(), live.trace.end(),
                    [](const std::string& l) { return l.find(" D ") != std::string::npos; }) == 1)
      << "the session holds one death";
  expectSameTrace(live.trace, traceOf(script));
}

TEST(Recording, AKeyInThePausesFirstTickEndsTheReplaysPauseAtTheSameTick) {
  LiveLikeHost host({{0, 1, "6"}, {30, 1, "esc"}}, 0);
  const Lines live = playLive(host);
  ASSERT_EQ(live.recording.size(), 3u);
  EXPECT_EQ(live.recording[1], "1 6");
  ASSERT_FALSE(live.trace.empty());
  EXPECT_EQ(live.trace[0].substr(0, 10), "frame 1 1 ");
  expectSameTrace(live.trace, traceOf(parsed(live.recording)));
}

// The tick of the session's death, from its uncut trace.
std::uint64_t deathTick() {
  LiveLikeHost host(kWholeSession, kBeforeMidnight);
  for (const std::string& line : playLive(host).trace) {
    if (line.find(" D ") != std::string::npos) return std::stoull(line.substr(line.find(' ', 6)));
  }
  ADD_FAILURE() << "the session holds no death";
  return 0;
}

TEST(Recording, AGameCutShortEndsItsTraceAsTheReplayStoppedAtTheCutDoes) {
  const std::uint64_t died = deathTick();
  struct Case {
    const char* what;
    Close close;
  };
  const Case cases[] = {
      {"closed in play", {250}},
      {"destroyed in play", {250, 1}},
      {"destroyed in the opening pause", {3, 1}},
      // The "n" came in the same batch as the close: the game never read it, and a replay
      // that delivered it before the cut would end the program there.
      {"closed at the prompt with an unread n", {died, 0, "n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LiveLikeHost host(kWholeSession, kBeforeMidnight, c.close);
    const Lines live = playLive(host);
    EXPECT_EQ(live.status, c.close.status);
    const std::string cut = std::to_string(c.close.at + 1);
    EXPECT_EQ(live.recording.back(), "# cut short at tick " + cut);
    EXPECT_EQ(live.trace.back(), "limit " + cut);
    if (!c.close.lastKey.empty()) {
      EXPECT_EQ(live.recording.end()[-2], cut + " " + std::string(c.close.lastKey));
    }
    expectSameTrace(live.trace, traceOf(parsed(live.recording), c.close.at + 1));
  }
}

TEST(Recording, AGameThatNeverOpenedItsDisplayIsCutShortAtItsFirstTick) {
  LiveLikeHost host({}, 0);
  host.displayFailure = Status::message("no display: none here", 1);
  const Lines live = playLive(host);
  EXPECT_EQ(live.status, 1);
  EXPECT_EQ(live.recording.back(), "# cut short at tick 1");
  EXPECT_EQ(live.trace, std::vector<std::string>{"limit 1"});
}

TEST(Recording, TheProgramsOwnEndLeavesNoCutShortLine) {
  LiveLikeHost host({{0, 1, "6"}, {30, 1, "esc"}}, 0);
  const Lines live = playLive(host);
  EXPECT_EQ(live.recording.back(), "30 esc");
  EXPECT_EQ(live.trace.back(), "end 30");
}

TEST(Playback, PlaysARecordingAsTheReplayDoesAndRecordsItAgain) {
  LiveLikeHost recorded(withBurst(kWholeSession, 150), kBeforeMidnight);
  const Lines original = playLive(recorded);
  Script script = parsed(original.recording);
  // The player's own keys during the playback change nothing.
  LiveLikeHost player({{2, 0, "6"}, {50, 1, "8"}, {700, 0, "x"}}, kBeforeMidnight);
  const Lines played = playLive(player, script.events);
  expectSameTrace(original.trace, played.trace);
  EXPECT_EQ(played.recording, original.recording);
}

TEST(Playback, TheKeyboardIsThePlayersAfterTheLastEvent) {
  // The recording ends the pause and steers right; the player's keys count from then on.
  LiveLikeHost player({{40, 1, "x"}, {41, 1, "esc"}}, 0);
  const Lines played = playLive(player, ScriptEvents{{5, key("6")}});
  EXPECT_EQ(played.status, 0);
  EXPECT_EQ(played.trace.back(), "end 41");
  ASSERT_EQ(played.recording.size(), 4u);
  EXPECT_EQ(played.recording[2], "40 x");
  EXPECT_EQ(played.recording[3], "41 esc");
  EXPECT_EQ(played.recording[1], "5 6");
}

TEST(Playback, EscOfThePlayersEndsTheProgramDuringTheRecording) {
  LiveLikeHost player({{20, 1, "8"}, {20, 1, "esc"}}, 0);
  const Lines played = playLive(player, ScriptEvents{{5, key("6")}, {900, key("8")}});
  EXPECT_EQ(played.status, 0);
  EXPECT_EQ(played.trace.back(), "limit 21");
  // The player's keys were never the layer's; the recording ends as a game cut short.
  ASSERT_EQ(played.recording.size(), 3u);
  EXPECT_EQ(played.recording[2], "# cut short at tick 21");
}

TEST(Playback, EscOfThePlayersInAWaitThatCountedItsTickCutsAtTheTickAfterTheLastReached) {
  // The opening pause's wait at tick 10 counts tick 11 and then ends the program: the game
  // never saw tick 11.
  LiveLikeHost player({{10, 1, "esc"}}, 0);
  const Lines played = playLive(player, ScriptEvents{{900, key("6")}});
  EXPECT_EQ(played.trace, std::vector<std::string>{"limit 11"});
  EXPECT_EQ(played.recording.back(), "# cut short at tick 11");
}

TEST(TickCount, CountsOneTickPerChangeAcrossMidnight) {
  TickCount count;
  count.start(kTicksPerDay - 2);
  for (std::uint32_t tick : {kTicksPerDay - 2, kTicksPerDay - 1, 0u, 0u, 1u}) count.observe(tick);
  EXPECT_EQ(count.ticks(), 3u);
}

}  // namespace
}  // namespace ringhunt::testing

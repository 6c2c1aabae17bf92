// The viewer's pictures: at every tick it stops on, after seeks forward and back from any
// copy it keeps, the picture is the replay tool's when stopped there (--max-ticks N
// --screen), and the marks fall on the ticks whose pictures first show them.
#include "hosts/viewer/timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

#include "folder_fixture.h"
#include "formats/script.h"
#include "game/program.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/layer.h"
#include "support/captured_replay.h"
#include "support/screen_png.h"

namespace ringhunt {
namespace {

Script scriptOf(const std::string& text) {
  auto parsed = parseScript(text);
  EXPECT_TRUE(std::holds_alternative<Script>(parsed));
  return std::get<Script>(parsed);
}

std::string golden(const std::string& name) {
  std::ifstream in(std::string(RINGHUNT_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The replay stopped at `tick`, from the start, as ringhunt-replay runs it.
Screen replayedTo(const Script& script, std::uint64_t tick) {
  ScriptedHost host(script.events, script.startTick.value_or(0), tick);
  std::optional<Layer> layer;
  GameObserver none;
  try {
    runProgramToEnd(host, layer, none);
  } catch (const TickLimitReached&) {
  }
  return layer ? layer->screen : Screen{};
}

bool samePicture(const Screen& a, const Screen& b) { return a.pixels == b.pixels; }

// Two games, the first across midnight, and a long third one of steering, to make copies
// every 64 ticks to seek between.
std::string longRecording() {
  std::string text = golden("midnight.script");
  text = text.substr(0, text.find("1400 n")) + "1400 y\n";
  const char* keys[] = {"4", "8", "6", "2"};
  for (int tick = 1420, i = 0; tick < 3000; tick += 37, ++i) {
    text += std::to_string(tick) + " " + keys[i % 4] + "\n";
  }
  return text + "3000 esc\n";
}

TEST(Timeline, ThePictureAtEveryTickIsTheReplaysAfterSeeksBothWays) {
  for (const std::string& text :
       {golden("midnight.script"), golden("timeout.script"), longRecording()}) {
    const Script script = scriptOf(text);
    Timeline timeline(scriptOf(text), script.events.back().tick + 1ull, 64);
    ASSERT_TRUE(timeline.ended());
    EXPECT_GT(timeline.snapshots(), 3u);
    std::vector<std::uint64_t> ticks;
    for (std::uint64_t tick = 0; tick < timeline.endTick(); tick += 5) ticks.push_back(tick);
    for (const TimelineMark& mark : timeline.marks()) {
      for (std::uint64_t near = mark.tick - 1; near <= mark.tick + 1; ++near) ticks.push_back(near);
    }
    std::shuffle(ticks.begin(), ticks.end(), std::mt19937(24));
    for (const std::uint64_t tick : ticks) {
      ASSERT_TRUE(samePicture(timeline.pictureAt(tick), replayedTo(script, tick)))
          << "tick " << tick;
    }
    // The end is the picture the program left, as a run without a limit leaves it.
    EXPECT_TRUE(samePicture(timeline.pictureAt(timeline.endTick()),
                            replayedTo(script, timeline.endTick() + 1)));
  }
}

TEST(Timeline, MarksAndScoresFallWhereThePicturesShowThem) {
  const Script script = scriptOf(golden("midnight.script"));
  Timeline timeline(scriptOf(golden("midnight.script")), 1401, 64);
  // From the golden trace: the first game dies in the frame of tick 298, the second, after
  // its one kill, in that of tick 1148; the program ends at 1400.
  std::vector<std::pair<TimelineMark::Kind, std::uint64_t>> deaths;
  for (const TimelineMark& mark : timeline.marks()) {
    if (mark.kind == TimelineMark::Kind::kDeath) deaths.emplace_back(mark.kind, mark.tick);
  }
  ASSERT_EQ(deaths.size(), 2u);
  EXPECT_EQ(deaths[0].second, 299u);
  EXPECT_EQ(deaths[1].second, 1149u);
  EXPECT_EQ(timeline.endTick(), 1400u);
  EXPECT_EQ(timeline.scoreAt(1149), 1);
  EXPECT_EQ(timeline.scoreAt(100), 0);
  // The picture first showing the death differs from the one before it.
  EXPECT_FALSE(samePicture(replayedTo(script, 298), replayedTo(script, 299)));
}

class TimelineAgainstTheTool : public testing::FolderFixture {};

// Anchored to the tool itself: its PNG at a few ticks, cut short and not.
TEST_F(TimelineAgainstTheTool, PicturesEqualRinghuntReplaysScreen) {
  const std::string recording = file("game.script", longRecording());
  Timeline timeline(scriptOf(longRecording()), 2500, 64);
  EXPECT_FALSE(timeline.ended());
  EXPECT_EQ(timeline.endTick(), 2500u);
  for (const std::uint64_t tick : {2500u, 1u, 1149u, 910u, 2001u}) {
    const std::string png = path("at" + std::to_string(tick) + ".png");
    const auto run = testing::runReplayCaptured(
        {"--max-ticks", std::to_string(tick), "--trace", "/dev/null", "--screen", png, recording});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto picture = testing::readPng(png);
    ASSERT_TRUE(picture);
    const auto screen = testing::screenOf(*picture);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(samePicture(timeline.pictureAt(tick), *screen)) << "tick " << tick;
  }
}

}  // namespace
}  // namespace ringhunt

// Golden replays: a script in, a trace and a final screen out, compared whole with those kept
// beside it. A trace mismatch names the first line that differs and its first differing field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/trace.h"
#include "support/captured_replay.h"
#include "support/screen_png.h"

namespace ringhunt {
namespace {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> result;
  std::istringstream stream(line);
  for (std::string field; stream >> field;) result.push_back(field);
  return result;
}

std::string firstDifference(const std::vector<std::string>& want,
                            const std::vector<std::string>& got) {
  static const char* const kNames[] = {"kind", "F", "T", "X", "Y", "H", "S", "D", "O", "CRC"};
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "(none)";
    const std::string g = i < got.size() ? got[i] : "(none)";
    if (w == g) continue;
    const auto wf = fields(w), gf = fields(g);
    std::size_t f = 0;
    while (f < wf.size() && f < gf.size() && wf[f] == gf[f]) ++f;
    return "line " + std::to_string(i + 1) + ", field " + (f < 10 ? kNames[f] : "?") +
           ":\n  want " + w + "\n  got  " + g;
  }
  return "";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Golden : public ::testing::TestWithParam<const char*> {};

// Beside each trace, NAME.screen holds "screen CRC": the checksum of the final screen, the
// end screen the trace itself does not show. The screen comes through the replay tool's PNG.
TEST_P(Golden, TraceAndFinalScreenMatchTheKeptOnes) {
  const std::string base = std::string(RINGHUNT_TEST_DATA) + "/" + GetParam();
  const auto want = splitLines(readFile(base + ".trace"));
  ASSERT_FALSE(want.empty()) << "missing " << base << ".trace";
  const std::string picture =
      (std::filesystem::temp_directory_path() /
       ("ringhunt-golden-" + std::to_string(getpid()) + "-" + GetParam() + ".png"))
          .string();
  const testing::ReplayRun run =
      testing::runReplayCaptured({"--screen", picture, base + ".script"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(firstDifference(want, run.lines()), "");

  const auto screen = testing::readPng(picture);
  std::filesystem::remove(picture);
  ASSERT_TRUE(screen) << picture;
  const auto shown = testing::screenOf(*screen);
  ASSERT_TRUE(shown);
  char got[32];
  std::snprintf(got, sizeof got, "screen %08x", screenCrc(*shown));
  EXPECT_EQ(splitLines(readFile(base + ".screen")), std::vector<std::string>{got});
}

// A game across midnight (one tick per frame on both sides), several hunters draining the
// ring in its last frame, the ring at the bottom bound, "Y" and a second game, then "n".
// The opening running out its 910 ticks, a game played until the ring dies, "N".
INSTANTIATE_TEST_SUITE_P(Scripts, Golden, ::testing::Values("midnight", "timeout"));

}  // namespace
}  // namespace ringhunt

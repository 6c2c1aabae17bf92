// Golden replays: a script in, a trace out, compared whole with the trace kept beside it.
// A mismatch names the first line that differs and its first differing field.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay.h"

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

std::string replayTrace(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(runReplay(args, {stdin, out, err}), 0);
  std::rewind(out);
  std::string text;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  std::fclose(out);
  std::fclose(err);
  return text;
}

class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, TraceMatchesTheKeptOne) {
  const std::string base = std::string(RINGHUNT_TEST_DATA) + "/" + GetParam();
  const auto want = splitLines(readFile(base + ".trace"));
  ASSERT_FALSE(want.empty()) << "missing " << base << ".trace";
  const auto got = splitLines(replayTrace({base + ".script"}));
  EXPECT_EQ(firstDifference(want, got), "");
}

// A game across midnight (one tick per frame on both sides), several hunters draining the
// ring in its last frame, the ring at the bottom bound, "Y" and a second game, then "n".
// The opening running out its 910 ticks, a game played until the ring dies, "N".
INSTANTIATE_TEST_SUITE_P(Scripts, Golden, ::testing::Values("midnight", "timeout"));

}  // namespace
}  // namespace ringhunt

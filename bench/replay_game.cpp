// The benchmarks' game: its script and the shape of its trace.
#include "bench/replay_game.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/replay.h"
#include "formats/file_system.h"

namespace ringhunt {

std::string oneGameScript() {
  std::string script = "1 space\n";
  const char* keys[] = {"6", "2", "4", "8"};
  const int lengths[] = {100, 120, 100, 120};
  int tick = 2;
  for (int side = 0; tick < 4000; ++side) {
    script += std::to_string(tick) + " " + keys[side % 4] + "\n";
    tick += lengths[side % 4];
  }
  return script + "6000 n\n";
}

TempScript::TempScript() {
  const std::string beside =
      (std::filesystem::temp_directory_path() / "ringhunt-bench.script").string();
  const file_system::OpenedFile opened = file_system::createTemporaryBeside(beside, path);
  if (opened.stream == nullptr) std::abort();
  const std::string text = oneGameScript();
  const bool written = std::fwrite(text.data(), 1, text.size(), opened.stream) == text.size();
  if (std::fclose(opened.stream) != 0 || !written) std::abort();
}

TempScript::~TempScript() { file_system::removeFile(path); }

GameShape traceShape(const std::string& script) {
  std::FILE* trace = std::tmpfile();
  if (trace == nullptr) std::abort();
  const int status = runReplay({"--trace", "-", script}, {stdin, trace, stderr});
  std::string text;
  std::rewind(trace);
  char piece[65536];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, trace)) > 0;) {
    text.append(piece, got);
  }
  std::fclose(trace);
  GameShape shape;
  bool lost = false;
  std::string_view rest(text);
  std::string_view last;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    last = rest.substr(0, feed);
    rest.remove_prefix(feed + 1);
    if (last.starts_with("frame ")) {
      ++shape.frames;
      if (last.find(" D ") != std::string_view::npos) lost = true;
    }
  }
  shape.lostThenEnded = status == 0 && lost && last.starts_with("end ");
  return shape;
}

}  // namespace ringhunt

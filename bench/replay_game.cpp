// The benchmarks' game: its script and the shape of its trace.
#include "bench/replay_game.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/replay.h"

namespace ringhunt {

std::string oneGameScript() {
  std::string script = "1 space\n";
  const char* keys[] = {"6", "2", "4", "8"};
  const int lengths[] = {100, 120, 100, 120};
  int tick = 2;
  // The turns fall at ticks 2, 102, 222 and 322, so a lap takes 440 ticks. The tenth lap begins at
  // 3962 and moves the tick to 4062, which ends the loop; 3962 is the last turn written.
  for (int side = 0; tick < 4000; ++side) {
    script += std::to_string(tick) + " " + keys[side % 4] + "\n";
    tick += lengths[side % 4];
  }
  return script + "6000 n\n";
}

TempScript::TempScript() {
  char name[] = "/tmp/ringhunt-bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) std::abort();
  path = name;
  const std::string text = oneGameScript();
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  close(fd);
}

TempScript::~TempScript() { unlink(path.c_str()); }

GameShape traceShape(const std::string& script) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* trace = open_memstream(&text, &size);
  const int status = runReplay({"--trace", "-", script}, {stdin, trace, stderr});
  // The stream must be closed before the text is read: open_memstream settles the pointer and the
  // size only on a flush or a close.
  std::fclose(trace);
  GameShape shape;
  bool lost = false;
  std::string_view rest(text, size);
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
  // After the loop `last` holds the trace's final line, so the "end " line must close the trace
  // and not merely occur in it.
  shape.lostThenEnded = status == 0 && lost && last.starts_with("end ");
  std::free(text);
  return shape;
}

}  // namespace ringhunt

// The game every replay benchmark plays, natively and in the node build alike: its script
// in a temporary file, and the check that it still runs as planned.
#pragma once
#include <string>

namespace ringhunt {

// One game steered round a 100 x 120 rectangle, which lasts about two thousand frames, and
// "n" at the prompt well after it is lost.
std::string oneGameScript();

// The script above in a file of its own, removed with the object.
struct TempScript {
  TempScript();
  ~TempScript();
  TempScript(const TempScript&) = delete;
  TempScript& operator=(const TempScript&) = delete;
  std::string path;
};

// The frames of the game and whether it ran as planned: lost, then ended at the prompt.
struct GameShape {
  long frames = 0;
  bool lostThenEnded = false;
};

GameShape traceShape(const std::string& script);

}  // namespace ringhunt

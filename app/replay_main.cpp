// Entry of ringhunt-replay.
#include <string>
#include <vector>

#include "app/replay.h"

// Runs the tool on the default streams, with no signals watched.
int main(int argc, char** argv) {
  return ringhunt::runReplay(std::vector<std::string>(argv + 1, argv + argc));
}

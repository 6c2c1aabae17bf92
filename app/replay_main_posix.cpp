// Entry of ringhunt-replay: no output takes the number of a closed standard stream, a failed
// write is reported rather than a signal's death (a full file size limit, a closed pipe), and
// SIGINT or SIGTERM stop the run with its trace kept.
#include <csignal>
#include <string>
#include <vector>

#include "app/replay.h"
#include "formats/output_file.h"
#include "formats/write_signals.h"

int main(int argc, char** argv) {
  ringhunt::keepStandardDescriptorsOpen();
  ringhunt::reportFailedWritesInsteadOfSignals();
  ringhunt::StopSignalWatch signals;
  const int status = ringhunt::runReplay(std::vector<std::string>(argv + 1, argv + argc),
                                         {stdin, stdout, stderr, &signals});
  for (const int signal : {SIGINT, SIGTERM}) {
    if (status == ringhunt::statusOfSignal(signal)) ringhunt::StopSignalWatch::endBySignal(signal);
  }
  return status;
}

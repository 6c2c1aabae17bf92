// Entry of ringhunt-replay on Windows: no output takes the number of a missing standard
// stream, the standard streams carry bytes as they are (a script read, a trace or a picture
// through a pipe, lines ending in LF as elsewhere), and Ctrl+C, Ctrl+Break or the console's
// closing stop the run with its trace kept. The arguments arrive in UTF-8 by the manifest's
// code page.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/replay.h"
#include "formats/output_file.h"

int main(int argc, char** argv) {
  ringhunt::keepStandardDescriptorsOpen();
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  ringhunt::StopSignalWatch signals;
  const int status = ringhunt::runReplay(std::vector<std::string>(argv + 1, argv + argc),
                                         {stdin, stdout, stderr, &signals});
  if (status == ringhunt::statusOfSignal(SIGINT)) ringhunt::StopSignalWatch::endBySignal(SIGINT);
  return status;
}

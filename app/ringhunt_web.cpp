// ringhunt in a browser page: the same program as in the window, on the web host. The page
// (hosts/web/index.html) starts it once the WebAssembly is loaded.
#include <cstdio>
#include <exception>

#include "game/program.h"
#include "hosts/web/web_host.h"
#include "platform/layer.h"

int main() {
  ringhunt::WebHost host;
  int status = 0;
  try {
    ringhunt::Layer layer(host);
    ringhunt::runProgram(layer);
  } catch (const ringhunt::ProgramExit& exit) {
    status = exit.status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ringhunt: %s\n", error.what());
    status = 1;
  }
  host.finish(status);
  return status;
}

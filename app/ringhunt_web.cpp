// ringhunt in a browser page: the same program as in the window, on the web host. The page
// (hosts/web/index.html) starts it once the WebAssembly is loaded.
#include "game/program.h"
#include "hosts/web/web_host.h"

int main() { return ringhunt::runOnPage(ringhunt::runProgram); }

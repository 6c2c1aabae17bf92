// The tick limit's closing line.
#include "hosts/scripted/scripted_trace.h"

#include "hosts/scripted/scripted_host.h"

namespace ringhunt {

// Hands runTraced the trace by address and returns its status; only TickLimitReached is caught,
// and its tick goes to the trace.
int runScriptedTrace(Host& host, TickCount& count, std::optional<Layer>& layer, LiveTrace& trace) {
  try {
    return runTraced(host, count, layer, &trace).status;
  } catch (const TickLimitReached& reached) {
    trace.limit(reached.tick);
    return 0;
  }
}

}  // namespace ringhunt

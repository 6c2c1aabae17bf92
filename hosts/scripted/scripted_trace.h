// A traced run in virtual time, for the replay tool and the tests: runTraced over a scripted
// host, or a stack over one, where the tick limit also closes the trace.
#pragma once
#include <optional>

#include "hosts/session/live_trace.h"
#include "hosts/session/session_clock.h"
#include "platform/host.h"
#include "platform/layer.h"

namespace ringhunt {

// The program over `host` traced on `count` to its end, or to the tick limit, which closes
// the trace with "limit T"; the exit status, 0 at the limit. Anything else thrown passes
// through with the trace open.
int runScriptedTrace(Host& host, TickCount& count, std::optional<Layer>& layer, LiveTrace& trace);

}  // namespace ringhunt

// The signals a write can end a process with, where the system has them: a file grown to the
// size limit (SIGXFSZ) and a pipe or socket whose reader went (SIGPIPE). Both programs turn
// them off, so that such a write fails with its reason like any other and is reported and
// cleaned up after as any failed write is, rather than killing the game with no word.
#pragma once

namespace ringhunt {

// Called once at the start of each program, before anything is written.
void reportFailedWritesInsteadOfSignals();

}  // namespace ringhunt

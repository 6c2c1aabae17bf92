// The console's requests to stop, on Windows, for both programs: Ctrl+C, Ctrl+Break, the
// console's closing and the session's logoff or shutdown are one request, taken as SIGINT is
// elsewhere. Where the system ends the process as soon as the handler returns (a close, a
// logoff, a shutdown), the handler holds it for the few seconds the system allows, so that
// the program ends by its own stop first, its files whole.
#pragma once

namespace ringhunt {

// Told of each request on the system's thread, not the program's: it may only do what is
// safe there (set a flag, push an event to a queue made for it).
using ConsoleStopRequested = void (*)();

// Called once: from now on the console's requests to stop are the program's, each one noted
// for consoleStopRequested and, when `requested` is given, told to it.
void takeConsoleStops(ConsoleStopRequested requested = nullptr);

// Whether the console asked the program to stop since takeConsoleStops.
bool consoleStopRequested();

}  // namespace ringhunt

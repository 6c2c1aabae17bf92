// The console's requests to stop reach the game as SDL's quit event, which the event pump
// ends the game by as it does on SIGINT elsewhere. SDL's event queue is safe to push to from
// the thread the system tells on.
#include "hosts/sdl/process_signals.h"

#include <SDL.h>

#include "hosts/native/console_control_windows.h"

namespace ringhunt {

void routeProcessSignals() {
  takeConsoleStops([] {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
}

}  // namespace ringhunt

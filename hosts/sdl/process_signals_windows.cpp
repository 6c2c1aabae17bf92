// The console's ends reach the game as SDL's quit event, which the event pump ends the game
// by as it does on SIGINT elsewhere. SDL's event queue is safe to push to from the thread
// the system runs the handler on.
#include "hosts/sdl/process_signals.h"

#include <SDL.h>
#include <windows.h>

namespace ringhunt {
namespace {

BOOL WINAPI onConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      // The process ends as soon as a close's handler returns: give the game the moment
      // it needs to end by the quit and keep its files whole.
      if (event == CTRL_CLOSE_EVENT) Sleep(4000);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void routeProcessSignals() { SetConsoleCtrlHandler(onConsoleControl, TRUE); }

}  // namespace ringhunt

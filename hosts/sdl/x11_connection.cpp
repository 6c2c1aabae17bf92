// Xlib's error handlers for the window's display, and the destruction of the window seen
// in SDL's system events. A build without X11 has x11_connection_none.cpp instead.
#include "hosts/sdl/x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace ringhunt {
namespace {

// SDL's own safety net hands protocol errors on to the handler that was installed before
// it; this one lets the program go on. The error's effect, where it matters (a destroyed
// window), arrives as an event of its own.
int ignoreProtocolError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// Said instead of Xlib's own report; the exit handler, when there is one, ends the run.
int reportLostServer(Display* display) {
  std::fprintf(stderr, "ringhunt: the connection to the X server of display %s was lost\n",
               DisplayString(display));
  return 0;
}

}  // namespace

void X11Connection::takeOverErrors() {
  XSetErrorHandler(ignoreProtocolError);
  XSetIOErrorHandler(reportLostServer);
}

void X11Connection::attach(SDL_Window* window, ConnectionLost lost, void* context) {
  window_ = 0;
  lost_ = lost;
  context_ = context;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  window_ = info.info.x11.window;
  XSetIOErrorExitHandler(
      info.info.x11.display,
      [](Display* /*display*/, void* self) {
        const auto& connection = *static_cast<const X11Connection*>(self);
        connection.lost_(connection.context_);
      },
      this);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11Connection::windowDestroyed(const SDL_Event& event) const {
  if (window_ == 0 || event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr) return false;
  const SDL_SysWMmsg& message = *event.syswm.msg;
  if (message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = message.msg.x11.event;
  return x.type == DestroyNotify && x.xdestroywindow.window == window_;
}

}  // namespace ringhunt

// The window host's X11 dealings in a build without X11 (RINGHUNT_X11 off): nothing to take
// over or watch, so the window's video driver handles its own errors, as on any system
// without an X server.
#include "hosts/sdl/x11_connection.h"

namespace ringhunt {

void X11Connection::takeOverErrors() {}

void X11Connection::attach(SDL_Window* /*window*/, ConnectionLost /*lost*/, void* /*context*/) {}

bool X11Connection::windowDestroyed(const SDL_Event& /*event*/) const { return false; }

}  // namespace ringhunt

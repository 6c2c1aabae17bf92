// The window host's dealings with the X server beneath SDL: an X protocol error (a request
// on a window destroyed from outside, say) never ends the program through Xlib's default
// handler, the loss of the server ends it with a line of its own, and the destruction of
// the window from outside is told apart from a close.
#pragma once
#include <SDL_events.h>
#include <SDL_video.h>

namespace ringhunt {

// Called when the connection to the X server is lost; must not return.
using ConnectionLost = void (*)(void* context);

class X11Connection {
 public:
  X11Connection() = default;
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  // Before SDL starts its video: X protocol errors are ignored and the loss of the server
  // is reported by this program, not Xlib. A no-op without X11.
  static void takeOverErrors();

  // Once the window is open on X11: `lost(context)` is called when the server goes, and
  // the window's destruction is watched for. A no-op on any other video driver.
  void attach(SDL_Window* window, ConnectionLost lost, void* context);
  // Whether `event` says the watched window was destroyed (by another client).
  bool windowDestroyed(const SDL_Event& event) const;

 private:
  // What x11_connection.cpp watches; x11_connection_none.cpp, watching nothing, reads none.
  [[maybe_unused]] unsigned long window_ = 0;
  [[maybe_unused]] ConnectionLost lost_ = nullptr;
  [[maybe_unused]] void* context_ = nullptr;
};

}  // namespace ringhunt

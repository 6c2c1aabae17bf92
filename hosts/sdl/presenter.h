// Showing the screen buffer in the window: the scaler draws into the window's own surface,
// through a 32-bit canvas where the surface's pixels are not four one-byte channels, and
// only the rows that changed go to the display.
#pragma once
#include <SDL_video.h>

#include <vector>

#include "hosts/sdl/picture.h"
#include "platform/screen.h"

namespace ringhunt {

class Presenter {
 public:
  Presenter() = default;
  ~Presenter() { detach(); }
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Shows pictures in `window` from now on; the first is drawn whole.
  void attach(SDL_Window* window);
  // Frees what it made for the window; the window itself stays the caller's.
  void detach();

  // The next picture is drawn whole, border included.
  void invalidate() { scaler_.invalidate(); }
  // Draws what changed in `screen` and shows it; true when a picture went to the window.
  bool present(const Screen& screen);
  const PictureLayout& layout() const { return scaler_.layout(); }

 private:
  bool prepareTarget(SDL_Surface* surface);

  SDL_Window* window_ = nullptr;
  PictureScaler scaler_;
  SDL_Surface* lastSurface_ = nullptr;
  Uint32 lastFormat_ = 0;
  SDL_Surface* canvas_ = nullptr;  // only when the window's format has no byte channels
  std::vector<SDL_Rect> rects_;
};

}  // namespace ringhunt

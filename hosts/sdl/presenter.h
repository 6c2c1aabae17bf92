// Showing the screen buffer in the window: the scaler draws into the window's own surface,
// through a 32-bit canvas where the surface's pixels are not four one-byte channels, and
// only the rows that changed go to the display. Where the window has no surface SDL can
// draw in (a 30-bit display), the canvas goes through SDL's renderer as a streaming
// texture instead. No surface larger than kMaxWindowSide on a side is ever used.
#pragma once
#include <SDL_render.h>
#include <SDL_video.h>

#include <optional>
#include <string>
#include <vector>

#include "hosts/realtime/picture.h"
#include "platform/screen.h"
#include "platform/status.h"

namespace ringhunt {

// SDL 2.26 computes a window surface's size in an int, and a surface of 2 GiB or more comes
// back too small for its own width and height; a window is kept well below that.
inline constexpr int kMaxWindowSide = 8192;

class Presenter {
 public:
  Presenter() = default;
  ~Presenter() { detach(); }
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Shows pictures in `window` from now on; the first is drawn whole. The reason when the
  // window can show none, neither through its surface nor through a renderer.
  Status attach(SDL_Window* window);
  // Frees what it made for the window; the window itself stays the caller's.
  void detach();

  // The next picture is drawn whole, border included.
  void invalidate() { scaler_.invalidate(); }
  // Draws what changed in `screen` and shows it; true when a picture went to the window.
  bool present(const Screen& screen);
  const PictureLayout& layout() const { return scaler_.layout(); }

 private:
  bool prepareTarget(SDL_Surface* surface);
  bool presentOnSurface(const Screen& screen);
  bool presentThroughRenderer(const Screen& screen);
  // A window grown beyond kMaxWindowSide is brought back; true while it is still too large.
  bool oversized();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // only where the window has no surface
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> texturePixels_;
  PictureScaler scaler_;
  SDL_Surface* lastSurface_ = nullptr;
  Uint32 lastFormat_ = 0;
  SDL_Surface* canvas_ = nullptr;  // only when the window's format has no byte channels
  std::vector<SDL_Rect> rects_;
};

}  // namespace ringhunt

// The two ways to the window: its surface (the target chosen for the surface's format, the
// palette mapped into it, the changed rows updated) and a renderer's streaming texture.
#include "hosts/sdl/presenter.h"

#include <SDL_surface.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "hosts/sdl/video_driver.h"

namespace ringhunt {
namespace {

// Whether a 32-bit format keeps each channel in a byte of its own, so the scaler can mix
// pixels byte by byte.
bool byteChannels(const SDL_PixelFormat& format) {
  // Pixels are drawn at 4 bytes each, so a 16- or 24-bit surface fails here and gets a canvas.
  if (format.BytesPerPixel != 4) return false;
  for (const Uint32 mask : {format.Rmask, format.Gmask, format.Bmask}) {
    // A mask must fill one whole byte, in any of the four places: 0xFF0000 passes, a 10-bit
    // channel such as 0x3FF00000 does not.
    if (mask != 0xFFu && mask != 0xFF00u && mask != 0xFF0000u && mask != 0xFF000000u) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Tries the window's surface first and creates a renderer only when there is none; whether
// renderer_ is null then decides which way present takes. If both fail, window_ goes back to null
// and present returns false.
Status Presenter::attach(SDL_Window* window) {
  detach();
  window_ = window;
  scaler_.invalidate();
  SDL_SetWindowMaximumSize(window, kMaxWindowSide, kMaxWindowSide);
  if (SDL_GetWindowSurface(window) != nullptr) return {};
  // Copied now, because creating the renderer can overwrite SDL's error text and the message below
  // quotes both.
  const std::string surfaceError = SDL_GetError();
  renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (renderer_ != nullptr) return {};
  Status failure = noDisplay("the window can show no picture (" + surfaceError +
                             "; no renderer either: " + SDL_GetError() + ")");
  window_ = nullptr;
  return failure;
}

// Each pointer is nulled once freed, so a second call does no harm. The texture goes before its
// renderer, since SDL_DestroyRenderer frees the renderer's textures as well.
void Presenter::detach() {
  if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
  canvas_ = nullptr;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  texturePixels_ = {};
  window_ = nullptr;
  // A later surface may get the same address; forgetting this one makes prepareTarget set up
  // again.
  lastSurface_ = nullptr;
}

// Cuts only the side past the limit and returns true for that call, so the picture waits until the
// window reports a size that fits.
bool Presenter::oversized() {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width <= kMaxWindowSide && height <= kMaxWindowSide) return false;
  SDL_SetWindowSize(window_, std::min(width, kMaxWindowSide), std::min(height, kMaxWindowSide));
  return true;
}

// Fits the scaler to the surface, and returns early while its address, format and size are all
// unchanged.
bool Presenter::prepareTarget(SDL_Surface* surface) {
  if (surface == lastSurface_ && surface->format->format == lastFormat_ &&
      surface->w == scaler_.width() && surface->h == scaler_.height()) {
    return true;
  }
  if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
  canvas_ = nullptr;
  const SDL_PixelFormat* format = surface->format;
  // Such a surface is not drawn on directly: the picture goes into an ARGB8888 canvas of the same
  // size, and SDL_BlitSurface converts it later.
  if (!byteChannels(*format)) {
    canvas_ =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas_ == nullptr) return false;
    format = canvas_->format;
  }
  std::array<std::uint32_t, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = SDL_MapRGB(format, kPalette[i].red, kPalette[i].green, kPalette[i].blue);
  }
  // The colours, black included, are in the format of whatever is drawn into, the canvas if there
  // is one.
  scaler_.resize(surface->w, surface->h, palette, SDL_MapRGB(format, 0, 0, 0));
  lastSurface_ = surface;
  // The window surface's format, not the canvas's, because the check at the top compares against
  // the surface.
  lastFormat_ = surface->format->format;
  return true;
}

// True only when new rows reached the window; false also covers a picture with no changed rows.
bool Presenter::present(const Screen& screen) {
  if (window_ == nullptr) return false;
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 ||
      oversized()) {
    scaler_.invalidate();  // drawn whole when it shows again
    return false;
  }
  return renderer_ != nullptr ? presentThroughRenderer(screen) : presentOnSurface(screen);
}

bool Presenter::presentOnSurface(const Screen& screen) {
  // Asked for on every picture, since SDL replaces the surface when the window changes size.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || !prepareTarget(surface)) return false;
  SDL_Surface* target = canvas_ != nullptr ? canvas_ : surface;
  // What the scaler writes must lie inside what the surface holds.
  if (target->w != scaler_.width() || target->h != scaler_.height() ||
      target->pitch < 4 * target->w ||
      std::int64_t{target->pitch} * target->h > std::int64_t{INT32_MAX}) {
    return false;
  }
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  const std::vector<RowSpan>& spans =
      scaler_.draw(screen, static_cast<std::uint8_t*>(target->pixels), target->pitch);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (spans.empty()) return false;
  const PictureLayout& picture = scaler_.layout();
  // One span over every row means the borders were drawn too, so the full width is updated.
  // Otherwise a span of rows 100 to 116 gives a rectangle 16 high, only as wide as the picture.
  const bool whole = spans.size() == 1 && spans[0].begin == 0 && spans[0].end == scaler_.height();
  rects_.clear();
  for (const RowSpan& span : spans) {
    if (whole) {
      rects_.push_back({0, 0, scaler_.width(), scaler_.height()});
    } else {
      rects_.push_back({picture.x, span.begin, picture.width, span.end - span.begin});
    }
  }
  bool shown = true;
  if (canvas_ != nullptr) {
    for (SDL_Rect& rect : rects_) {
      // Canvas and surface have the same size, so one rectangle serves as source and destination.
      shown = shown && SDL_BlitSurface(canvas_, &rect, surface, &rect) == 0;
    }
  }
  shown = shown && SDL_UpdateWindowSurfaceRects(window_, rects_.data(),
                                                static_cast<int>(rects_.size())) == 0;
  // The scaler counts these rows as shown; what did not reach the window is drawn whole
  // with the next picture instead of never.
  if (!shown) scaler_.invalidate();
  return shown;
}

bool Presenter::presentThroughRenderer(const Screen& screen) {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width < 1 || height < 1) {
    return false;
  }
  if (texture_ == nullptr || width != scaler_.width() || height != scaler_.height()) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (texture_ == nullptr) return false;
    // Kept between pictures: the scaler rewrites only changed rows, and the rest must still hold
    // what was drawn before.
    texturePixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::array<std::uint32_t, 16> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
      // Packed by hand to match the texture's ARGB8888: red 0xAA with no green or blue gives
      // 0xFFAA0000.
      palette[i] = 0xFF000000u | std::uint32_t{kPalette[i].red} << 16 |
                   std::uint32_t{kPalette[i].green} << 8 | kPalette[i].blue;
    }
    scaler_.resize(width, height, palette, 0xFF000000u);
  }
  const int pitch = 4 * width;
  const std::vector<RowSpan>& spans =
      scaler_.draw(screen, reinterpret_cast<std::uint8_t*>(texturePixels_.data()), pitch);
  if (spans.empty()) return false;
  bool shown = true;
  for (const RowSpan& span : spans) {
    // Rows go up at full width, so the source pitch is simply that of texturePixels_.
    const SDL_Rect rect{0, span.begin, width, span.end - span.begin};
    shown =
        shown &&
        SDL_UpdateTexture(
            texture_, &rect,
            &texturePixels_[static_cast<std::size_t>(span.begin) * static_cast<std::size_t>(width)],
            pitch) == 0;
  }
  // The renderer's picture is drawn whole each time: what it held before is undefined.
  shown = shown && SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) == 0;
  if (!shown) {
    scaler_.invalidate();
    return false;
  }
  SDL_RenderPresent(renderer_);
  return true;
}

}  // namespace ringhunt

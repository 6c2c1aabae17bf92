// The window surface path: the target chosen for the surface's format, the palette mapped
// into it, and the changed rows updated.
#include "hosts/sdl/presenter.h"

#include <SDL_surface.h>

#include <array>

namespace ringhunt {
namespace {

// Whether a 32-bit format keeps each channel in a byte of its own, so the scaler can mix
// pixels byte by byte.
bool byteChannels(const SDL_PixelFormat& format) {
  if (format.BytesPerPixel != 4) return false;
  for (const Uint32 mask : {format.Rmask, format.Gmask, format.Bmask}) {
    if (mask != 0xFFu && mask != 0xFF00u && mask != 0xFF0000u && mask != 0xFF000000u) {
      return false;
    }
  }
  return true;
}

}  // namespace

void Presenter::attach(SDL_Window* window) {
  detach();
  window_ = window;
  scaler_.invalidate();
}

void Presenter::detach() {
  if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
  canvas_ = nullptr;
  window_ = nullptr;
  lastSurface_ = nullptr;
}

bool Presenter::prepareTarget(SDL_Surface* surface) {
  if (surface == lastSurface_ && surface->format->format == lastFormat_ &&
      surface->w == scaler_.width() && surface->h == scaler_.height()) {
    return true;
  }
  if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
  canvas_ = nullptr;
  const SDL_PixelFormat* format = surface->format;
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
  scaler_.resize(surface->w, surface->h, palette, SDL_MapRGB(format, 0, 0, 0));
  lastSurface_ = surface;
  lastFormat_ = surface->format->format;
  return true;
}

bool Presenter::present(const Screen& screen) {
  if (window_ == nullptr) return false;
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
    scaler_.invalidate();  // drawn whole when it shows again
    return false;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || !prepareTarget(surface)) return false;
  SDL_Surface* target = canvas_ != nullptr ? canvas_ : surface;
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  const std::vector<RowSpan>& spans =
      scaler_.draw(screen, static_cast<std::uint8_t*>(target->pixels), target->pitch);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (spans.empty()) return false;
  const PictureLayout& picture = scaler_.layout();
  const bool whole = spans.size() == 1 && spans[0].begin == 0 && spans[0].end == scaler_.height();
  rects_.clear();
  for (const RowSpan& span : spans) {
    if (whole) {
      rects_.push_back({0, 0, scaler_.width(), scaler_.height()});
    } else {
      rects_.push_back({picture.x, span.begin, picture.width, span.end - span.begin});
    }
  }
  if (canvas_ != nullptr) {
    for (SDL_Rect& rect : rects_) SDL_BlitSurface(canvas_, &rect, surface, &rect);
  }
  SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  return true;
}

}  // namespace ringhunt

// SurfacePresenter: frame rectangles copied into the window's surface (or
// drawn there in place) and sent with SDL_UpdateWindowSurfaceRects.
#include "platform/ui/SurfacePresenter.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace tarvo {

SurfacePresenter::SurfacePresenter(SDL_Window* window) : window_(window) {
  // The driver's own surface where it has one (X11: shared-memory images of
  // the rectangles given, whatever the GPU). SDL's default there backs the
  // surface with its GL renderer, which copies the whole window each frame:
  // under software GL (Xvfb, virtual machines, remote desktops) that costs the
  // window's size per frame, and telling software GL from a GPU would take a
  // GL context, which under software GL alone loads LLVM and starts its
  // threads. Drivers without a surface of their own (Wayland) keep SDL's
  // renderer-backed one. An SDL_FRAMEBUFFER_ACCELERATION in the environment
  // still decides.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "offscreen") == 0))
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

namespace {

// The frame is opaque, so its ARGB pixels serve as they are where the
// surface's format has the same layout (with or without alpha).
bool sameLayout(const SDL_Surface* s) {
  return s->format->format == SDL_PIXELFORMAT_ARGB8888 || s->format->format == SDL_PIXELFORMAT_RGB888;
}

// Where the frame's top left corner goes: centred.
SDL_Point frameOrigin(const SDL_Surface* s, int fw, int fh) {
  return {(s->w - fw) / 2, (s->h - fh) / 2};
}

}  // namespace

ImageRef SurfacePresenter::frameInPlace(int pixelWidth, int pixelHeight, double scale) {
  SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (!s || !sameLayout(s) || SDL_MUSTLOCK(s) || pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > s->w ||
      pixelHeight > s->h) {
    inPlace_.reset();
    return nullptr;
  }
  // A surface SDL made anew carries no mark: the picture over the old one
  // points at pixels that are gone.
  if (inPlace_ && s->userdata == this && inPlace_->pixelWidth() == pixelWidth &&
      inPlace_->pixelHeight() == pixelHeight && inPlace_->scale() == scale)
    return inPlace_;
  s->userdata = this;
  const SDL_Point at = frameOrigin(s, pixelWidth, pixelHeight);
  auto* data = static_cast<unsigned char*>(s->pixels) + std::size_t(at.y) * std::size_t(s->pitch) +
               std::size_t(at.x) * 4;
  inPlace_ = Image::fromSurface(
      cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, s->pitch),
      scale);
  return inPlace_;
}

Size SurfacePresenter::outputSize() {
  SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : nullptr;
  return s ? Size{double(s->w), double(s->h)} : Size{};
}

std::int64_t SurfacePresenter::show(const Image& frame, const std::vector<DamageTracker::PixelRect>& rects,
                                    bool whole) {
  SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (!s) return 0;
  const int fw = frame.pixelWidth(), fh = frame.pixelHeight();
  const SDL_Point origin = frameOrigin(s, fw, fh);
  const int x0 = origin.x, y0 = origin.y;
  cairo_surface_t* image = frame.surface();
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // Drawn in place: already where it goes.
  const bool inPlace = inPlace_ && &frame == inPlace_.get() && s->userdata == this;
  if (whole && inPlace) {
    const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    const SDL_Rect bars[] = {{0, 0, s->w, y0},
                             {0, y0 + fh, s->w, s->h - y0 - fh},
                             {0, y0, x0, fh},
                             {x0 + fw, y0, s->w - x0 - fw, fh}};
    for (const SDL_Rect& bar : bars)
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(s, &bar, black);
  } else if (whole) {
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  }
  const std::vector<DamageTracker::PixelRect> all{{0, 0, fw, fh}};
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return 0;
  sent_.clear();
  std::int64_t pixels = 0;
  for (const auto& r : whole ? all : rects) {
    // The part of the rectangle inside both the frame and the surface.
    const int left = std::max({r.x, 0, -x0}), top = std::max({r.y, 0, -y0});
    const int right = std::min({r.x + r.w, fw, s->w - x0}), bottom = std::min({r.y + r.h, fh, s->h - y0});
    if (right <= left || bottom <= top) continue;
    const int w = right - left, h = bottom - top;
    const unsigned char* src = data + std::size_t(top) * std::size_t(stride) + std::size_t(left) * 4;
    auto* dst = static_cast<unsigned char*>(s->pixels) + std::size_t(y0 + top) * std::size_t(s->pitch) +
                std::size_t(x0 + left) * s->format->BytesPerPixel;
    if (!inPlace && sameLayout(s)) {
      for (int y = 0; y < h; ++y)
        std::memcpy(dst + std::size_t(y) * std::size_t(s->pitch), src + std::size_t(y) * std::size_t(stride),
                    std::size_t(w) * 4);
    } else if (!inPlace) {
      SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, src, stride, s->format->format, dst, s->pitch);
    }
    sent_.push_back({x0 + left, y0 + top, w, h});
    pixels += std::int64_t(w) * h;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (whole)
    SDL_UpdateWindowSurface(window_);
  else if (!sent_.empty())
    SDL_UpdateWindowSurfaceRects(window_, sent_.data(), int(sent_.size()));
  return pixels;
}

}  // namespace tarvo

// A picture of the app made ready for the PDF: scaled to the pixels the page
// needs and carried as JPEG data, which Cairo's PDF surface embeds as it is
// instead of the raw pixels (a tenth of their size or less).
#pragma once

#include <cairo.h>

#include <vector>

class JpegPicture {
 public:
  // `source` drawn `widthPx` pixels wide (never wider than it is).
  JpegPicture(cairo_surface_t* source, int widthPx);
  ~JpegPicture();
  JpegPicture(const JpegPicture&) = delete;
  JpegPicture& operator=(const JpegPicture&) = delete;

  // The scaled pixels, with the JPEG data attached; null when it could not be made.
  cairo_surface_t* surface() const { return surface_; }

 private:
  cairo_surface_t* surface_ = nullptr;
};

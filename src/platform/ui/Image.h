// A decoded picture: a Cairo image surface (premultiplied ARGB32) with a scale,
// so its size in points is its pixel size divided by the scale (2 for "@2x").
// Loads PNG and JPEG files (by their first bytes, not their names), writes PNG
// and JPEG, and keeps a few reduced copies for fast drawing at small sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace tarvo {

class Image {
 public:
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Takes ownership of one reference to an image surface.
  static std::shared_ptr<Image> fromSurface(cairo_surface_t* surface, double scale = 1);
  // A transparent image of the given size in pixels.
  static std::shared_ptr<Image> blank(int pixelWidth, int pixelHeight, double scale = 1);
  // Pictures larger than this on a side are taken for damaged ones: they are
  // refused from their header, before anything is allocated for them.
  static constexpr int kMaxPixelsPerSide = 16384;

  // PNG or JPEG; nullptr (and a log line) when the file is missing or corrupt.
  static std::shared_ptr<Image> fromFile(const std::string& path, double scale = 1);
  static std::shared_ptr<Image> fromData(const uint8_t* bytes, size_t size, double scale = 1);
  // Asked every few rows while a picture decodes (and between a JPEG's
  // scans): once it answers false the decode stops and gives nullptr, so that
  // a picture nobody waits for any more costs no more time.
  using StillWanted = std::function<bool()>;
  // Decoded no larger than it is shown at `fit` pixels: a picture bigger on
  // both sides comes out at the smallest size that covers `fit` in its own
  // proportions (a JPEG through the decoder's own scaling, then averaged down
  // row by row), with its scale lowered alike so that its size in points
  // stays; a smaller one as it is. A picture that must be read whole before
  // it can be made smaller, of more than kMaxBufferedPixels, is taken for a
  // damaged one, as reading it would take seconds and hundreds of megabytes:
  // a fitted PNG, and any progressive JPEG (or one whose colours come in
  // scans of their own), fitted or not. So is a JPEG of more than kMaxScans
  // scans. Baseline JPEGs are read a few rows at a time at any size. CMYK
  // JPEGs come out in RGB.
  static std::shared_ptr<Image> fromFile(const std::string& path, double scale, Size fit,
                                         const StillWanted& wanted = {});
  static std::shared_ptr<Image> fromData(const uint8_t* bytes, size_t size, double scale, Size fit,
                                         const StillWanted& wanted = {});
  static constexpr int64_t kMaxBufferedPixels = int64_t(4096) * 4096;
  // Real pictures have a few dozen scans at most, and each scan is read over
  // the whole picture: a file of thousands takes minutes.
  static constexpr int kMaxScans = 100;
  // A bundle picture by name: "name@2x" at screen scale 2 when present, then
  // "name", as PNG, then JPEG; an explicit ".png"/".jpg" in the name is honoured.
  // While a copy of that file is in use, that copy.
  static std::shared_ptr<Image> named(const std::string& name);

  cairo_surface_t* surface() const { return surface_; }
  int pixelWidth() const;
  int pixelHeight() const;
  double scale() const { return scale_; }
  Size size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }
  size_t memoryBytes() const;

  // Reads one pixel, un-premultiplied: 0xAARRGGBB.
  uint32_t pixel(int x, int y) const;

  // A copy resampled to the given pixel size (bicubic, see ImageResampler), at scale 1.
  std::shared_ptr<Image> resized(int pixelWidth, int pixelHeight) const;

  bool writePNG(const std::string& path) const;
  // Opaque JPEG (transparent areas become black), quality 1..100.
  bool writeJPEG(const std::string& path, int quality = 90) const;

  // A copy between the wanted pixel size and twice it, reduced by halving, so
  // that drawing it needs at most a 2:1 bilinear reduction. Returns the
  // surface itself when the wanted size is more than half the natural one.
  cairo_surface_t* surfaceForDrawing(double wantedPixelWidth, double wantedPixelHeight) const;

 private:
  Image(cairo_surface_t* s, double scale) : surface_(s), scale_(scale) {}
  cairo_surface_t* surface_;
  double scale_;
  mutable std::map<int, cairo_surface_t*> reduced_;  // keyed by halving steps
};

using ImageRef = std::shared_ptr<Image>;

}  // namespace tarvo

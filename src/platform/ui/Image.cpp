// Image decoding and encoding: PNG through Cairo's own reader and writer (from
// memory through a read callback), JPEG through libjpeg with a longjmp error
// handler so that a corrupt file fails instead of ending the process.
#include "platform/ui/Image.h"

#include <cairo.h>
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageReducer.h"
#include "platform/ui/ImageResampler.h"
#include "platform/ui/Screen.h"

namespace tarvo {
namespace {

bool abandoned(const Image::StillWanted& wanted) {
  return wanted && !wanted();
}

// libpng asks for the file a few kilobytes at a time: a decode nobody wants
// any more ends at its next read.
struct MemReader {
  const uint8_t* p;
  size_t left;
  const Image::StillWanted& wanted;
};

cairo_status_t readMem(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<MemReader*>(closure);
  if (length > r->left || abandoned(r->wanted)) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->p, length);
  r->p += length;
  r->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

bool withinBound(uint32_t width, uint32_t height) {
  const auto most = static_cast<uint32_t>(Image::kMaxPixelsPerSide);
  return width >= 1 && height >= 1 && width <= most && height <= most;
}

// A PNG's size from its header chunk, which must come first; false for a
// file without one.
bool pngSize(const uint8_t* bytes, size_t size, uint32_t& width, uint32_t& height) {
  if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
  auto be32 = [](const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  width = be32(bytes + 16);
  height = be32(bytes + 20);
  return true;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

// Called by libjpeg before each group of rows it reads or hands over: ends
// the decode (as an error does) past kMaxScans scans or once it is not
// wanted any more.
struct JpegProgress {
  jpeg_progress_mgr mgr;
  const Image::StillWanted& wanted;
};

void jpegProgress(j_common_ptr info) {
  const auto* progress = reinterpret_cast<const JpegProgress*>(info->progress);
  const int scans = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
  if (scans > Image::kMaxScans || abandoned(progress->wanted)) info->err->error_exit(info);
}

// The size a picture of width x height is decoded at to cover `fit`: its own
// when it is not bigger on both sides (or no fit is asked).
void fittedSize(int width, int height, Size fit, int& outWidth, int& outHeight) {
  outWidth = width, outHeight = height;
  if (fit.width <= 0 || fit.height <= 0) return;
  const double f = std::max(fit.width / width, fit.height / height);
  if (f >= 1) return;
  outWidth = std::clamp(int(std::ceil(width * f - 1e-6)), 1, width);
  outHeight = std::clamp(int(std::ceil(height * f - 1e-6)), 1, height);
}

// libjpeg's output in Cairo's RGB24 layout (a native-endian 0xXXRRGGBB per
// pixel, the padding set to 0xFF), so that rows decode straight into a surface.
constexpr J_COLOR_SPACE kNativeXrgb =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// A CMYK or YCCK JPEG's row (libjpeg hands its CMYK samples over) as opaque
// pixels. Adobe's files, the ones that carry its marker, store the inks
// inverted (255 = no ink); others as they are.
void cmykToRgb(const uint8_t* in, uint32_t* out, int width, bool inverted) {
  auto times = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
  for (int x = 0; x < width; ++x, in += 4) {
    uint32_t c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    out[x] = 0xFF000000u | (times(c, k) << 16) | (times(m, k) << 8) | times(y, k);
  }
}

// A JPEG decoded at the size that covers `fit`; `naturalWidth` is its own width.
// A baseline JPEG comes out a few rows at a time, at the decoder's scaled size;
// a progressive one (or one whose components come in scans of their own) is
// read whole into the decoder's memory first, about 2 to 6 bytes a pixel
// whatever the scaling, so it is refused past kMaxBufferedPixels from its header.
cairo_surface_t* decodeJpeg(const uint8_t* bytes, size_t size, Size fit, const Image::StillWanted& wanted,
                            int& naturalWidth) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegSilence;
  JpegProgress progress{{}, wanted};
  progress.mgr.progress_monitor = jpegProgress;
  std::unique_ptr<ImageReducer> reducer;
  cairo_surface_t* volatile surface = nullptr;  // volatile: kept across the error's longjmp
  std::vector<uint8_t> samples;
  std::vector<uint32_t> argb;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (surface) cairo_surface_destroy(surface);
    return nullptr;  // the reducer frees what it made
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress.mgr;
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!withinBound(cinfo.image_width, cinfo.image_height)) longjmp(err.jump, 1);
  if (jpeg_has_multiple_scans(&cinfo) &&
      int64_t(cinfo.image_width) * cinfo.image_height > Image::kMaxBufferedPixels)
    longjmp(err.jump, 1);
  naturalWidth = static_cast<int>(cinfo.image_width);
  int outW = 0, outH = 0;
  fittedSize(naturalWidth, static_cast<int>(cinfo.image_height), fit, outW, outH);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : kNativeXrgb;
  // The decoder's own scaling first: the fewest eighths that still cover the result.
  for (unsigned eighths = 1; eighths <= 8; ++eighths) {
    cinfo.scale_num = eighths;
    cinfo.scale_denom = 8;
    jpeg_calc_output_dimensions(&cinfo);
    if (int(cinfo.output_width) >= outW && int(cinfo.output_height) >= outH) break;
  }
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  const int resultW = std::min(outW, w), resultH = std::min(outH, h);
  // Rows are asked for a few at a time: one call per row costs libjpeg more.
  constexpr int kRowsAtOnce = 16;
  JSAMPROW rows[kRowsAtOnce];
  if (cmyk) samples.resize(static_cast<size_t>(w) * 4 * kRowsAtOnce);
  if (resultW == w && resultH == h) {
    // At the decoder's size: rows go straight into the picture.
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) longjmp(err.jump, 1);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    while (cinfo.output_scanline < cinfo.output_height) {
      const size_t first = cinfo.output_scanline;
      const int n = std::min(kRowsAtOnce, h - static_cast<int>(first));
      for (int i = 0; i < n; ++i)
        rows[i] = cmyk ? samples.data() + size_t(i) * size_t(w) * 4 : data + (first + size_t(i)) * stride;
      const int got = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n)));
      for (int i = 0; cmyk && i < got; ++i)
        cmykToRgb(rows[i], reinterpret_cast<uint32_t*>(data + (first + size_t(i)) * stride), w,
                  cinfo.saw_Adobe_marker);
    }
    cairo_surface_mark_dirty(surface);
  } else {
    // Then averaged down the rest of the way, row by row.
    reducer = std::make_unique<ImageReducer>(w, h, resultW, resultH, true);
    argb.resize(static_cast<size_t>(w) * kRowsAtOnce);
    while (cinfo.output_scanline < cinfo.output_height) {
      const int n = std::min(kRowsAtOnce, h - static_cast<int>(cinfo.output_scanline));
      for (int i = 0; i < n; ++i)
        rows[i] = cmyk ? samples.data() + size_t(i) * size_t(w) * 4
                       : reinterpret_cast<JSAMPLE*>(argb.data() + size_t(i) * size_t(w));
      const int got = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n)));
      for (int i = 0; i < got; ++i) {
        uint32_t* row = argb.data() + size_t(i) * size_t(w);
        if (cmyk) cmykToRgb(rows[i], row, w, cinfo.saw_Adobe_marker);
        reducer->addRow(row);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return reducer ? reducer->takeResult() : surface;
}

// A decoded picture brought down to width x height (the surface is given up).
cairo_surface_t* reduced(cairo_surface_t* surface, int width, int height) {
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
  ImageReducer reducer(w, h, width, height, opaque);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) row[size_t(x)] = opaque ? in[x] | 0xFF000000u : in[x];  // RGB24's top byte is unset
    reducer.addRow(row.data());
  }
  cairo_surface_destroy(surface);
  return reducer.takeResult();
}

// Pictures come from the bundle and from the user's folders (screenshots, images).
constexpr size_t kMaxPictureBytes = 64 * BoundedFile::kMiB;

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  return BoundedFile::readAll(path, kMaxPictureBytes, out);
}

bool fileExists(const std::string& path) {
  return BoundedFile::check(path, kMaxPictureBytes);
}

}  // namespace

Image::~Image() {
  for (auto& [k, s] : reduced_) cairo_surface_destroy(s);
  if (surface_) cairo_surface_destroy(surface_);
}

std::shared_ptr<Image> Image::fromSurface(cairo_surface_t* surface, double scale) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    if (surface) cairo_surface_destroy(surface);
    return nullptr;
  }
  return std::shared_ptr<Image>(new Image(surface, scale > 0 ? scale : 1));
}

std::shared_ptr<Image> Image::blank(int pixelWidth, int pixelHeight, double scale) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
  return fromSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight), scale);
}

std::shared_ptr<Image> Image::resized(int pixelWidth, int pixelHeight) const {
  std::shared_ptr<Image> copy = blank(pixelWidth, pixelHeight);
  if (!copy || this->pixelWidth() <= 0 || this->pixelHeight() <= 0) return nullptr;
  ImageResampler::resample(surface_, copy->surface(), double(pixelWidth) / this->pixelWidth(),
                           double(pixelHeight) / this->pixelHeight(), 0, 0);
  return copy;
}

std::shared_ptr<Image> Image::fromData(const uint8_t* bytes, size_t size, double scale) {
  return fromData(bytes, size, scale, Size{});
}

std::shared_ptr<Image> Image::fromData(const uint8_t* bytes, size_t size, double scale, Size fit,
                                       const StillWanted& wanted) {
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(bytes, png, 8) == 0) {
    uint32_t width = 0, height = 0;
    if (!pngSize(bytes, size, width, height) || !withinBound(width, height)) return nullptr;
    const bool fitting = fit.width > 0 && fit.height > 0;
    if (fitting && int64_t(width) * height > kMaxBufferedPixels) return nullptr;
    MemReader r{bytes, size, wanted};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readMem, &r);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    int outW = 0, outH = 0;
    fittedSize(int(width), int(height), fit, outW, outH);
    if (outW == int(width) && outH == int(height)) return fromSurface(s, scale);
    return fromSurface(reduced(s, outW, outH), scale * outW / width);
  }
  if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    int naturalWidth = 0;
    cairo_surface_t* s = decodeJpeg(bytes, size, fit, wanted, naturalWidth);
    if (!s) return nullptr;
    return fromSurface(s, scale * cairo_image_surface_get_width(s) / naturalWidth);
  }
  return nullptr;
}

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale) {
  return fromFile(path, scale, Size{});
}

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale, Size fit,
                                       const StillWanted& wanted) {
  std::vector<uint8_t> bytes;
  if (!readFile(path, bytes)) return nullptr;
  auto img = fromData(bytes.data(), bytes.size(), scale, fit, wanted);
  if (!img && !abandoned(wanted)) TLOG("Error decoding image:%s", path.c_str());
  return img;
}

namespace {

// Bundle pictures in use, by file: asked for again while one copy is drawn
// (twenty song tiles with one shadow), that copy is given instead of a second
// decoding. Holds no picture alive by itself. Workers decode pictures too.
ImageRef sharedBundlePicture(const std::string& path, double scale) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<Image>> inUse;
  static size_t pruneAt = 64;
  {
    std::lock_guard lock(mutex);
    auto it = inUse.find(path);
    if (it != inUse.end())
      if (ImageRef img = it->second.lock()) return img;
  }
  ImageRef img = Image::fromFile(path, scale);
  if (!img) return nullptr;
  std::lock_guard lock(mutex);
  std::weak_ptr<Image>& slot = inUse[path];
  if (ImageRef other = slot.lock()) return other;  // decoded meanwhile on another thread
  slot = img;
  if (inUse.size() >= pruneAt) {
    std::erase_if(inUse, [](const auto& e) { return e.second.expired(); });
    pruneAt = std::max<size_t>(64, 2 * inUse.size());
  }
  return img;
}

}  // namespace

std::shared_ptr<Image> Image::named(const std::string& name) {
  std::string base = name, type;
  auto dot = name.rfind('.');
  if (dot != std::string::npos && (name.substr(dot) == ".png" || name.substr(dot) == ".jpg")) {
    base = name.substr(0, dot);
    type = name.substr(dot + 1);
  }
  const std::string& dir = AppPaths::bundle();
  std::vector<std::string> types =
      type.empty() ? std::vector<std::string>{"png", "jpg"} : std::vector<std::string>{type};
  for (const auto& t : types) {
    if (Screen::scale() >= 2) {
      std::string p2 = dir + "/" + base + "@2x." + t;
      if (fileExists(p2)) return sharedBundlePicture(p2, 2);
    }
    std::string p1 = dir + "/" + base + "." + t;
    if (fileExists(p1)) return sharedBundlePicture(p1, 1);
  }
  return nullptr;
}

int Image::pixelWidth() const {
  return cairo_image_surface_get_width(surface_);
}
int Image::pixelHeight() const {
  return cairo_image_surface_get_height(surface_);
}

size_t Image::memoryBytes() const {
  size_t n = static_cast<size_t>(cairo_image_surface_get_stride(surface_)) * pixelHeight();
  for (auto& [k, s] : reduced_)
    n += static_cast<size_t>(cairo_image_surface_get_stride(s)) * cairo_image_surface_get_height(s);
  return n;
}

uint32_t Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return 0;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  uint32_t v = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) *
                                                            cairo_image_surface_get_stride(surface_))[x];
  if (cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24) return v | 0xFF000000u;
  uint32_t a = v >> 24;
  if (a == 0) return 0;
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
}

bool Image::writePNG(const std::string& path) const {
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool Image::writeJPEG(const std::string& path, int quality) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  int w = pixelWidth(), h = pixelHeight();
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(cinfo.next_scanline) * stride);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = (in[x] >> 16) & 0xFF;  // premultiplied over black
      row[3 * x + 1] = (in[x] >> 8) & 0xFF;
      row[3 * x + 2] = in[x] & 0xFF;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

cairo_surface_t* Image::surfaceForDrawing(double wantedW, double wantedH) const {
  int w = pixelWidth(), h = pixelHeight();
  int steps = 0;
  while (w / 2 >= wantedW && h / 2 >= wantedH && w / 2 >= 1 && h / 2 >= 1 && steps < 8) {
    w /= 2, h /= 2, ++steps;
  }
  if (steps == 0) return surface_;
  auto it = reduced_.find(steps);
  if (it != reduced_.end()) return it->second;
  cairo_surface_t* prev = steps > 1 && reduced_.count(steps - 1) ? reduced_[steps - 1] : surface_;
  int pw = cairo_image_surface_get_width(prev), ph = cairo_image_surface_get_height(prev);
  // Halve repeatedly from the nearest copy: each halving averages 2x2 pixels.
  cairo_surface_t* cur = prev;
  bool own = false;
  while (pw > w || ph > h) {
    int nw = std::max(1, pw / 2), nh = std::max(1, ph / 2);
    cairo_surface_t* next = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nw, nh);
    cairo_t* cr = cairo_create(next);
    cairo_scale(cr, double(nw) / pw, double(nh) / ph);
    cairo_set_source_surface(cr, cur, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (own) cairo_surface_destroy(cur);
    cur = next, own = true, pw = nw, ph = nh;
  }
  reduced_[steps] = cur;
  return cur;
}

}  // namespace tarvo

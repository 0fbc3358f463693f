// JPEG decoding by kind of file: what comes out at the decoder's own size is
// libjpeg's output itself; a file that libjpeg must hold whole before it gives
// a row (progressive, or one scan per colour) is refused from its header past
// the pixel bound, fitted or not, and past the bound on scans as it reads
// them; CMYK and YCCK files come out in their
// colours; pictures averaged down match the block averages exactly.
#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ImageReducer.h"
#include "platform/ui/TestJpegs.h"

using namespace tarvo;

namespace {

using Mode = JpegMode;

const char* modeName(Mode m) {
  return m == Mode::Baseline ? "baseline" : m == Mode::Progressive ? "progressive" : "scan per colour";
}

// Something like a photograph: gradients and a few hard edges.
std::vector<uint8_t> photoRgb(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
      p[0] = uint8_t(x * 255 / std::max(1, w - 1));
      p[1] = uint8_t(y * 255 / std::max(1, h - 1));
      p[2] = uint8_t(((x / 13) + (y / 7)) % 2 ? 200 : 40);
    }
  return px;
}

// The frame header's size set to w x h (the data left as it was: a decoder
// that goes past the header reads a picture of that size, grey where data is missing).
void setFrameSize(std::vector<uint8_t>& jpeg, int w, int h) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = uint8_t(h >> 8), jpeg[i + 6] = uint8_t(h);
      jpeg[i + 7] = uint8_t(w >> 8), jpeg[i + 8] = uint8_t(w);
      return;
    }
  ADD_FAILURE() << "no frame header";
}

// libjpeg's own RGB output at scale num/8, as 0xFFRRGGBB.
std::vector<uint32_t> libjpegDirect(const std::vector<uint8_t>& jpeg, unsigned num, int& w, int& h) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  d.scale_num = num;
  d.scale_denom = 8;
  jpeg_start_decompress(&d);
  w = int(d.output_width), h = int(d.output_height);
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  std::vector<uint8_t> row(size_t(w) * 3);
  while (d.output_scanline < d.output_height) {
    const size_t y = d.output_scanline;
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&d, &r, 1);
    for (int x = 0; x < w; ++x)
      out[y * size_t(w) + size_t(x)] =
          0xFF000000u | uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

}  // namespace

TEST(JpegDecode, AtTheDecodersSizeIsLibjpegsOwnOutput) {
  struct Case {
    Mode mode;
    double fitW, fitH;  // none, or an exact eighth of the picture
    unsigned eighths;
  };
  const Case cases[] = {
      {Mode::Baseline, 0, 0, 8},    {Mode::Baseline, 160, 100, 2},  {Mode::Baseline, 240, 150, 3},
      {Mode::Progressive, 0, 0, 8}, {Mode::Progressive, 80, 50, 1}, {Mode::ScanPerColour, 0, 0, 8},
  };
  const int w = 640, h = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(modeName(c.mode)) + " in " + std::to_string(c.fitW) + "x" +
                 std::to_string(c.fitH));
    const auto jpeg = encodeJpeg(w, h, photoRgb(w, h), 3, JCS_RGB, JCS_YCbCr, c.mode);
    auto img = Image::fromData(jpeg.data(), jpeg.size(), 1, {c.fitW, c.fitH});
    ASSERT_NE(img, nullptr);
    int dw = 0, dh = 0;
    const std::vector<uint32_t> want = libjpegDirect(jpeg, c.eighths, dw, dh);
    ASSERT_EQ(img->pixelWidth(), dw);
    ASSERT_EQ(img->pixelHeight(), dh);
    int differing = 0;
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x)
        if (img->pixel(x, y) != want[size_t(y) * size_t(dw) + size_t(x)] && differing++ < 3)
          ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << img->pixel(x, y) << " against "
                        << want[size_t(y) * size_t(dw) + size_t(x)];
    EXPECT_EQ(differing, 0);
  }
}

TEST(JpegDecode, ReadWholeOnlyWithinThePixelBound) {
  // Each file is a small real one whose header says the size in the table:
  // a decoder that read past the header would give a (mostly grey) picture.
  struct Case {
    Mode mode;
    int w, h;
    bool fitted;
    bool decoded;
  };
  const Case cases[] = {
      {Mode::Progressive, 4097, 4096, true, false},   {Mode::Progressive, 4097, 4096, false, false},
      {Mode::Progressive, 16384, 16384, true, false}, {Mode::ScanPerColour, 4096, 4097, true, false},
      {Mode::Progressive, 4096, 4096, true, true},    {Mode::ScanPerColour, 2048, 2048, false, true},
      {Mode::Baseline, 8192, 8192, true, true},  // read a few rows at a time: any size within the sides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(modeName(c.mode)) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                 (c.fitted ? " fitted" : ""));
    auto jpeg = encodeJpeg(64, 64, photoRgb(64, 64), 3, JCS_RGB, JCS_YCbCr, c.mode);
    setFrameSize(jpeg, c.w, c.h);
    auto img = Image::fromData(jpeg.data(), jpeg.size(), 1, c.fitted ? Size{470, 353} : Size{});
    EXPECT_EQ(img != nullptr, c.decoded);
  }
}

// Each scan is read over the whole picture: thousands of them take minutes
// (tens of thousands fit in a file of a few hundred kilobytes).
TEST(JpegDecode, ScansPastTheBoundAreTakenForDamage) {
  struct Case {
    int scans;
    bool decoded;
  };
  const Case cases[] = {{6, true}, {Image::kMaxScans, true}, {Image::kMaxScans + 1, false}, {20000, false}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> jpeg = manyScanJpeg(64, 48, c.scans);
    for (const Size fit : {Size{}, Size{32, 24}}) {
      SCOPED_TRACE(std::to_string(c.scans) + " scans in " + std::to_string(fit.width));
      auto img = Image::fromData(jpeg.data(), jpeg.size(), 1, fit);
      ASSERT_EQ(img != nullptr, c.decoded);
      if (img) {
        EXPECT_NEAR(int(img->pixel(10, 10) & 0xFF), 128, 2);
      }
    }
  }
}

TEST(JpegDecode, CmykComesOutInItsColours) {
  // Inks (0 none .. 255 full) and the colour they make.
  struct Ink {
    uint8_t c, m, y, k;
    uint32_t rgb;
  };
  const Ink inks[] = {{0, 255, 255, 0, 0xFFFF0000}, {255, 0, 255, 0, 0xFF00FF00},
                      {255, 255, 0, 0, 0xFF0000FF}, {0, 0, 0, 0, 0xFFFFFFFF},
                      {0, 0, 0, 255, 0xFF000000},   {0, 0, 0, 128, 0xFF7F7F7F}};
  struct Case {
    J_COLOR_SPACE space;
    bool adobe;  // Adobe's marker: inks stored inverted
    Mode mode;
  };
  const Case cases[] = {{JCS_CMYK, true, Mode::Baseline},
                        {JCS_YCCK, true, Mode::Baseline},
                        {JCS_CMYK, false, Mode::Baseline},
                        {JCS_CMYK, true, Mode::Progressive}};
  const int band = 16, w = band * int(std::size(inks)), h = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.space == JCS_CMYK ? "CMYK" : "YCCK") + (c.adobe ? " Adobe" : "") + " " +
                 modeName(c.mode));
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Ink& ink = inks[size_t(x / band)];
        uint8_t* p = &px[(size_t(y) * w + size_t(x)) * 4];
        const uint8_t v[4] = {ink.c, ink.m, ink.y, ink.k};
        for (int i = 0; i < 4; ++i) p[i] = c.adobe ? uint8_t(255 - v[i]) : v[i];
      }
    const auto jpeg = encodeJpeg(w, h, px, 4, JCS_CMYK, c.space, c.mode, c.adobe);
    // As it is, at the decoder's half size, and averaged down from there.
    for (Size fit : {Size{}, Size{double(w) / 2, double(h) / 2}, Size{40, 6}}) {
      auto img = Image::fromData(jpeg.data(), jpeg.size(), 1, fit);
      ASSERT_NE(img, nullptr) << "fit " << fit.width;
      for (size_t i = 0; i < std::size(inks); ++i) {
        const uint32_t got =
            img->pixel(int((double(i) + 0.5) * band * img->pixelWidth() / w), img->pixelHeight() / 2);
        for (int s = 0; s < 24; s += 8)
          EXPECT_NEAR(int((got >> s) & 0xFF), int((inks[i].rgb >> s) & 0xFF), 6)
              << "ink " << i << " fit " << fit.width << std::hex << " got " << got;
      }
    }
  }
}

TEST(ImageReducer, EachPixelIsTheRoundedAverageOfItsBlock) {
  struct Case {
    int sw, sh, w, h;
  };
  const Case cases[] = {{7, 5, 7, 5},    {640, 3, 471, 2}, {600, 450, 471, 353}, {37, 23, 5, 7},
                        {1000, 2, 1, 1}, {3, 1000, 2, 1},  {255, 255, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.w) + "x" +
                 std::to_string(c.h));
    std::vector<uint32_t> src(size_t(c.sw) * size_t(c.sh));
    uint32_t seed = 12345;
    for (uint32_t& p : src) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t a = (seed >> 24) | 1;  // premultiplied: no channel above alpha
      const auto under = [&](int shift) { return ((seed >> shift) & 0xFF) * a / 255; };
      p = a << 24 | under(16) << 16 | under(8) << 8 | under(0);
    }
    ImageReducer reducer(c.sw, c.sh, c.w, c.h, false);
    for (int y = 0; y < c.sh; ++y) reducer.addRow(&src[size_t(y) * size_t(c.sw)]);
    cairo_surface_t* out = reducer.takeResult();
    ASSERT_NE(out, nullptr);
    // Source column sx goes to result column sx * w / sw (rounded down), rows alike.
    std::vector<uint64_t> sums(size_t(c.w) * size_t(c.h) * 4, 0), counts(size_t(c.w) * size_t(c.h), 0);
    for (int sy = 0; sy < c.sh; ++sy)
      for (int sx = 0; sx < c.sw; ++sx) {
        const size_t at = size_t(int64_t(sy) * c.h / c.sh) * size_t(c.w) + size_t(int64_t(sx) * c.w / c.sw);
        const uint32_t p = src[size_t(sy) * size_t(c.sw) + size_t(sx)];
        for (int i = 0; i < 4; ++i) sums[at * 4 + size_t(i)] += (p >> (24 - 8 * i)) & 0xFF;
        ++counts[at];
      }
    const unsigned char* data = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const size_t at = size_t(y) * size_t(c.w) + size_t(x);
        const uint64_t n = counts[at];
        uint32_t want = 0;
        for (int i = 0; i < 4; ++i) want |= uint32_t((sums[at * 4 + size_t(i)] + n / 2) / n) << (24 - 8 * i);
        const uint32_t got = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
        if (got != want && wrong++ < 3)
          ADD_FAILURE() << x << "," << y << std::hex << ": " << got << " not " << want;
      }
    EXPECT_EQ(wrong, 0);
    cairo_surface_destroy(out);
  }
}

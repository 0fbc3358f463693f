// Pictures decoded to the size they are shown at: a big one comes out at the
// smallest size that covers the asked one, in its own proportions, with its
// colours where they were; a small one is not enlarged; a damaged one, or a
// PNG too big to read in time, gives no picture; nor does a decode no longer wanted.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/TestJpegs.h"

using namespace tarvo;

namespace {

std::string tempPath(const std::string& name) {
  return "/tmp/tarvo_fitted_" + std::to_string(getpid()) + "_" + name;
}

// Left half red, right half blue; half transparent when asked.
ImageRef halves(int w, int h, double alpha) {
  auto img = Image::blank(w, h);
  cairo_t* cr = cairo_create(img->surface());
  cairo_set_source_rgba(cr, 1, 0, 0, alpha);
  cairo_rectangle(cr, 0, 0, w / 2, h);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0, 0, 1, alpha);
  cairo_rectangle(cr, w / 2, 0, w - w / 2, h);
  cairo_fill(cr);
  cairo_destroy(cr);
  return img;
}

std::vector<uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool near(uint32_t argb, uint32_t want, int tol) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((argb >> s) & 0xFF) - int((want >> s) & 0xFF)) > tol) return false;
  return true;
}

}  // namespace

TEST(FittedPicture, ComesOutAtTheSizeItIsShownAt) {
  struct Case {
    const char* type;
    int width, height;    // the picture's
    double fitW, fitH;    // asked
    int wantW, wantH;     // decoded
  };
  const Case cases[] = {
      {"jpg", 1600, 1200, 400, 300, 400, 300},   // a quarter: the decoder's own scaling alone
      {"jpg", 1600, 1200, 470, 353, 471, 353},   // covers the asked size in its own proportions
      {"jpg", 2000, 1000, 300, 300, 600, 300},
      {"jpg", 16384, 32, 512, 1, 512, 1},        // the longest side allowed
      {"jpg", 200, 150, 400, 300, 200, 150},     // small: as it is
      {"jpg", 800, 600, 1000, 300, 800, 600},    // smaller on one side: as it is
      {"png", 1600, 1200, 400, 300, 400, 300},
      {"png", 1600, 1200, 470, 353, 471, 353},
      {"png", 1000, 2000, 300, 300, 300, 600},
      {"png", 200, 150, 400, 300, 200, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                 std::to_string(int(c.fitW)) + "x" + std::to_string(int(c.fitH)));
    const bool png = std::string(c.type) == "png";
    const std::string path = tempPath(std::string("p.") + c.type);
    ASSERT_TRUE(png ? halves(c.width, c.height, 0.5)->writePNG(path)
                    : halves(c.width, c.height, 1)->writeJPEG(path, 95));
    auto img = Image::fromFile(path, 2, {c.fitW, c.fitH});
    std::remove(path.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->pixelWidth(), c.wantW);
    EXPECT_EQ(img->pixelHeight(), c.wantH);
    // Its size in points is the picture's, whatever it was decoded at.
    EXPECT_NEAR(img->size().width, c.width / 2.0, 1e-9);
    EXPECT_NEAR(img->size().height, c.height / 2.0, c.height / 2.0 / c.wantH);
    const uint32_t red = png ? 0x80FF0000 : 0xFFFF0000, blue = png ? 0x800000FF : 0xFF0000FF;
    const int y = c.wantH / 2;
    EXPECT_TRUE(near(img->pixel(0, y), red, 8)) << std::hex << img->pixel(0, y);
    EXPECT_TRUE(near(img->pixel(c.wantW - 1, y), blue, 8)) << std::hex << img->pixel(c.wantW - 1, y);
  }
}

TEST(FittedPicture, DamagedOrTooBigToReadGiveNone) {
  const std::string jpg = tempPath("d.jpg"), png = tempPath("d.png");
  ASSERT_TRUE(halves(400, 300, 1)->writeJPEG(jpg));
  ASSERT_TRUE(halves(400, 300, 1)->writePNG(png));
  std::vector<uint8_t> jpeg = bytesOf(jpg), pngBytes = bytesOf(png);
  std::remove(jpg.c_str());
  std::remove(png.c_str());
  // Cut short: the JPEG within its tables (a JPEG cut among its rows is
  // shown grey where it ends), the PNG among its rows.
  jpeg.resize(64);
  pngBytes.resize(pngBytes.size() / 2);
  EXPECT_EQ(Image::fromData(jpeg.data(), jpeg.size(), 1, {100, 75}), nullptr);
  EXPECT_EQ(Image::fromData(pngBytes.data(), pngBytes.size(), 1, {100, 75}), nullptr);

  // A PNG of more pixels than a fitted one may have: refused from its header.
  const std::string big = tempPath("big.png");
  ASSERT_TRUE(Image::blank(4097, 4096)->writePNG(big));
  EXPECT_EQ(Image::fromFile(big, 1, {470, 353}), nullptr);
  std::remove(big.c_str());
  const std::string most = tempPath("most.png");
  ASSERT_TRUE(Image::blank(4096, 4096)->writePNG(most));
  auto img = Image::fromFile(most, 1, {470, 353});
  std::remove(most.c_str());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->pixelWidth(), 470);
}

// A picture nobody waits for any more (its tile scrolled away, the app
// quitting): the decode asks every few rows, stops at the first no and gives
// no picture.
TEST(FittedPicture, ADecodeNoLongerWantedStopsAtOnceWithNone) {
  const std::string jpg = tempPath("w.jpg"), png = tempPath("w.png");
  ASSERT_TRUE(halves(256, 192, 1)->writeJPEG(jpg));
  ASSERT_TRUE(halves(256, 192, 1)->writePNG(png));
  const std::vector<uint8_t> baseline = bytesOf(jpg), pngBytes = bytesOf(png),
                             progressive = manyScanJpeg(256, 192, 6);
  std::remove(jpg.c_str());
  std::remove(png.c_str());
  for (const auto& [kind, bytes] : {std::pair{"baseline", &baseline}, std::pair{"progressive", &progressive},
                                    std::pair{"png", &pngBytes}}) {
    SCOPED_TRACE(kind);
    int asked = 0;
    const Image::StillWanted always = [&] { return ++asked > 0; };
    EXPECT_NE(Image::fromData(bytes->data(), bytes->size(), 1, {}, always), nullptr);
    EXPECT_GE(asked, 3);
    asked = 0;
    const Image::StillWanted twice = [&] { return ++asked <= 2; };
    EXPECT_EQ(Image::fromData(bytes->data(), bytes->size(), 1, {}, twice), nullptr);
    EXPECT_EQ(asked, 3);
  }
}

// Fuzz target for picture decoding (PNG and JPEG, told by their first bytes):
// any input is decoded whole and fitted to a small size. Nothing may crash;
// a picture that comes out stays within the side bound, and a fitted one is
// no larger than the whole one.
#include <cstdint>
#include <cstdlib>

#include "platform/ui/Image.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkSides(const tarvo::Image& image) {
  check(image.pixelWidth() >= 1 && image.pixelWidth() <= tarvo::Image::kMaxPixelsPerSide);
  check(image.pixelHeight() >= 1 && image.pixelHeight() <= tarvo::Image::kMaxPixelsPerSide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tarvo::ImageRef whole = tarvo::Image::fromData(data, size, 1);
  if (whole) checkSides(*whole);
  const tarvo::ImageRef fitted = tarvo::Image::fromData(data, size, 2, tarvo::Size{16, 12});
  if (fitted) {
    checkSides(*fitted);
    if (whole)
      check(fitted->pixelWidth() <= whole->pixelWidth() && fitted->pixelHeight() <= whole->pixelHeight());
    (void)fitted->pixel(fitted->pixelWidth() - 1, fitted->pixelHeight() - 1);
  }
  return 0;
}

// JPEGs made in memory for the tests of the decoder and of what shows
// pictures: any size, colour space and kind of scans, and one of as many
// scans as asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "JpegEncoding.h"

using JpegMode = JpegForm::Scans;

// A w x h JPEG: `components` samples a pixel in `in` (grey, RGB, or CMYK as
// stored), written as `space` (JCS_GRAYSCALE, JCS_YCbCr, JCS_CMYK, JCS_YCCK),
// at quality 95.
inline std::vector<uint8_t> encodeJpeg(int w, int h, const std::vector<uint8_t>& in, int components,
                                       J_COLOR_SPACE inSpace, J_COLOR_SPACE space, JpegMode mode,
                                       bool adobeMarker = true) {
  return encodeJpeg({.width = w,
                     .height = h,
                     .components = components,
                     .input = inSpace,
                     .stored = space,
                     .scans = mode,
                     .quality = 95,
                     .adobeMarker = adobeMarker},
                    in);
}

// Where each start-of-scan marker of a JPEG stands (the coded data never
// holds 0xFF 0xDA: a 0xFF byte in it is followed by 0x00).
inline std::vector<size_t> jpegScanStarts(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) starts.push_back(i);
  return starts;
}

// A progressive JPEG of `scans` scans: an even grey picture in libjpeg's own
// scans for one component, its last scan (a refinement of every coefficient
// but the first) repeated before the end. A decoder reads each scan over the
// whole picture, so a file of a few hundred kilobytes can hold tens of
// thousands of passes.
inline std::vector<uint8_t> manyScanJpeg(int width, int height, int scans) {
  std::vector<uint8_t> bytes =
      encodeJpeg(width, height, std::vector<uint8_t>(size_t(width) * size_t(height), 128), 1, JCS_GRAYSCALE,
                 JCS_GRAYSCALE, JpegMode::Progressive, false);
  const std::vector<size_t> own = jpegScanStarts(bytes);
  // The last scan runs from the last start-of-scan marker to the end marker.
  const std::vector<uint8_t> scan(bytes.begin() + long(own.back()), bytes.end() - 2);
  std::vector<uint8_t> more;
  for (int i = int(own.size()); i < scans; ++i) more.insert(more.end(), scan.begin(), scan.end());
  bytes.insert(bytes.end() - 2, more.begin(), more.end());
  return bytes;
}

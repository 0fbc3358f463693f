// JPEGs made in memory for the tests of the decoder and of what shows
// pictures: any size, colour space and kind of scans, and one of as many
// scans as asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// After those: it uses size_t and FILE without including their headers.
#include <jpeglib.h>

enum class JpegMode { Baseline, Progressive, ScanPerColour };

// A w x h JPEG: `components` samples a pixel in `in` (grey, RGB, or CMYK as
// stored), written as `space` (JCS_GRAYSCALE, JCS_YCbCr, JCS_CMYK, JCS_YCCK),
// at quality 95. `scanCount`, when given, is told how many scans it has.
inline std::vector<uint8_t> encodeJpeg(int w, int h, const std::vector<uint8_t>& in, int components,
                                       J_COLOR_SPACE inSpace, J_COLOR_SPACE space, JpegMode mode,
                                       bool adobeMarker = true, int* scanCount = nullptr) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = components;
  c.in_color_space = inSpace;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, space);
  c.write_Adobe_marker = adobeMarker;
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_scan_info scans[4];
  if (mode == JpegMode::Progressive) jpeg_simple_progression(&c);
  if (mode == JpegMode::ScanPerColour) {
    for (int i = 0; i < c.num_components; ++i) scans[i] = {1, {i, 0, 0, 0}, 0, 63, 0, 0};
    c.scan_info = scans;
    c.num_scans = c.num_components;
  }
  if (scanCount) *scanCount = mode == JpegMode::Baseline ? 1 : c.num_scans;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(in.data() + size_t(c.next_scanline) * size_t(w) * size_t(components));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// A progressive JPEG of `scans` scans: an even grey picture in libjpeg's own
// scans for one component, its last scan (a refinement of every coefficient
// but the first) repeated before the end. A decoder reads each scan over the
// whole picture, so a file of a few hundred kilobytes can hold tens of
// thousands of passes.
inline std::vector<uint8_t> manyScanJpeg(int width, int height, int scans) {
  int ownScans = 0;
  std::vector<uint8_t> bytes =
      encodeJpeg(width, height, std::vector<uint8_t>(size_t(width) * size_t(height), 128), 1, JCS_GRAYSCALE,
                 JCS_GRAYSCALE, JpegMode::Progressive, false, &ownScans);
  // The last scan runs from the last start-of-scan marker to the end marker
  // (the coded data never holds 0xFF 0xDA).
  size_t last = bytes.size() - 2;
  while (last > 0 && !(bytes[last] == 0xFF && bytes[last + 1] == 0xDA)) --last;
  const std::vector<uint8_t> scan(bytes.begin() + long(last), bytes.end() - 2);
  std::vector<uint8_t> more;
  for (int i = ownScans; i < scans; ++i) more.insert(more.end(), scan.begin(), scan.end());
  bytes.insert(bytes.end() - 2, more.begin(), more.end());
  return bytes;
}

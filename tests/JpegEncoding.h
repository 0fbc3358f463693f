// A picture's samples as a JPEG in memory, through libjpeg, in any of the
// forms the decoder meets: for the tests, benchmarks and fuzz seeds that
// make them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

struct JpegForm {
  int width = 0, height = 0;
  int components = 3;                // samples a pixel in the input
  J_COLOR_SPACE input = JCS_RGB;     // what the samples are
  J_COLOR_SPACE stored = JCS_YCbCr;  // what the file holds
  enum class Scans { Baseline, Progressive, ScanPerColour } scans = Scans::Baseline;
  std::vector<jpeg_scan_info> script;  // when not empty, these scans instead
  int quality = 90;
  bool adobeMarker = true;
};

// `samples`: width x height x components bytes, the rows from the top.
inline std::vector<uint8_t> encodeJpeg(const JpegForm& f, const std::vector<uint8_t>& samples) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(f.width);
  c.image_height = JDIMENSION(f.height);
  c.input_components = f.components;
  c.in_color_space = f.input;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, f.stored);
  c.write_Adobe_marker = f.adobeMarker;
  jpeg_set_quality(&c, f.quality, TRUE);
  std::vector<jpeg_scan_info> script = f.script;
  if (f.scans == JpegForm::Scans::Progressive) jpeg_simple_progression(&c);
  if (f.scans == JpegForm::Scans::ScanPerColour && script.empty())
    for (int i = 0; i < c.num_components; ++i) script.push_back({1, {i, 0, 0, 0}, 0, 63, 0, 0});
  if (!script.empty()) {
    c.scan_info = script.data();
    c.num_scans = int(script.size());
  }
  jpeg_start_compress(&c, TRUE);
  const size_t rowBytes = size_t(f.width) * size_t(f.components);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + size_t(c.next_scanline) * rowBytes);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// Writes the fuzz seeds that are made rather than kept in tests/fuzz/corpus,
// into OUT/<target>/: those of the XML property-list reader at each of its
// bounds (exactly at it and one past), too large to keep (a megabyte of text,
// 200,000 nodes), and the pictures of the picture decoder, each kind of JPEG
// and PNG it meets with its damaged and oversized forms. The bounds are read
// from the readers' own headers, so the seeds follow them.
//   tarvo_fuzz_seeds OUT
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../tests/JpegEncoding.h"
#include "platform/foundation/XmlPlist.h"
#include "platform/ui/Image.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using tarvo::Image;
using tarvo::XmlPlist;

bool ok = true;

void write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "tarvo_fuzz_seeds: cannot write %s\n", path.c_str());
    ok = false;
  }
}

void write(const fs::path& path, const std::string& text) {
  write(path, Bytes(text.begin(), text.end()));
}

std::string repeated(size_t n, const std::string& part) {
  std::string out;
  out.reserve(n * part.size());
  for (size_t i = 0; i < n; ++i) out += part;
  return out;
}

// `n` attributes " a<i>='v'".
std::string attributes(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += " a" + std::to_string(i) + "='v'";
  return out;
}

// `arrays` arrays nested in each other around `innermost`.
std::string nested(size_t arrays, const std::string& innermost) {
  return "<plist>" + repeated(arrays, "<array>") + innermost + repeated(arrays, "</array>") + "</plist>";
}

void writeXmlPlistSeeds(const fs::path& out) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  for (size_t past = 0; past <= 1; ++past) {
    const std::string name = past ? "_past_bound" : "_at_bound";
    write(out / ("attributes" + name), head + "<plist" + attributes(XmlPlist::maxAttributes + past) +
                                           "><dict" + attributes(XmlPlist::maxAttributes + past) +
                                           "><key>k</key><true/></dict></plist>");
    write(out / ("text" + name),
          head + "<plist><string>" + std::string(XmlPlist::maxTextBytes + past, 'x') + "</string></plist>");
    // A text node made of plain text and a CDATA section side by side.
    const size_t half = XmlPlist::maxTextBytes / 2;
    write(out / ("text_and_cdata" + name), head + "<plist><data>" + std::string(half, 'A') + "<![CDATA[" +
                                               std::string(XmlPlist::maxTextBytes - half + past, 'A') +
                                               "]]></data></plist>");
    // The plist and array elements are two of the nodes (and an XML declaration would be one).
    write(out / ("nodes" + name),
          "<plist><array>" + repeated(XmlPlist::maxNodes - 2 + past, "<true/>") + "</array></plist>");
    // Containers open at once, read as values; then elements open at once, as the scan counts them
    // (the plist element and the innermost value's too).
    write(out / ("depth" + name), head + nested(XmlPlist::maxDepth + past, "<true/>"));
    write(out / ("open_elements" + name),
          head + nested(XmlPlist::maxDepth + past, "<string>deepest</string>"));
    // The words of a DOCTYPE: "DOCTYPE plist !ATTLIST plist", then two for each default.
    const size_t defaults = (XmlPlist::maxDoctypeWords - 4) / 2;
    std::string subset = "<!ATTLIST plist";
    for (size_t i = 0; i < defaults - past; ++i) subset += " a" + std::to_string(i) + " CDATA 'x'";
    if (past) subset += " b CDATA #IMPLIED";
    write(out / ("doctype_words" + name), head + "<!DOCTYPE plist [" + subset + ">]><plist><true/></plist>");
  }
}

// Something like a photograph, w x h, `components` samples a pixel.
Bytes photo(int w, int h, int components) {
  Bytes px(size_t(w) * size_t(h) * size_t(components));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c)
        px[(size_t(y) * size_t(w) + size_t(x)) * size_t(components) + size_t(c)] =
            uint8_t(c == 0   ? x * 255 / std::max(1, w - 1)
                    : c == 1 ? y * 255 / std::max(1, h - 1)
                             : ((x / 5 + y / 3) % 2 ? 200 : 40));
  return px;
}

using Scans = JpegForm::Scans;

// A JPEG of a photograph, `components` samples a pixel given as `input` and stored as `stored`.
Bytes jpeg(int w, int h, Scans scans, int components = 3, J_COLOR_SPACE input = JCS_RGB,
           J_COLOR_SPACE stored = JCS_YCbCr, std::vector<jpeg_scan_info> script = {}) {
  return encodeJpeg({.width = w,
                     .height = h,
                     .components = components,
                     .input = input,
                     .stored = stored,
                     .scans = scans,
                     .script = std::move(script),
                     .quality = 75,
                     .adobeMarker = stored == JCS_CMYK || stored == JCS_YCCK},
                    photo(w, h, components));
}

// Each coefficient of each of three colours in a scan of its own, in two
// passes of successive approximation: a few hundred scans.
std::vector<jpeg_scan_info> scanPerCoefficient() {
  std::vector<jpeg_scan_info> script = {{3, {0, 1, 2, 0}, 0, 0, 0, 1}, {3, {0, 1, 2, 0}, 0, 0, 1, 0}};
  for (int i = 0; i < 3; ++i)
    for (int k = 1; k < DCTSIZE2; ++k) {
      script.push_back({1, {i, 0, 0, 0}, k, k, 0, 1});
      script.push_back({1, {i, 0, 0, 0}, k, k, 1, 0});
    }
  return script;
}

// The offset of a JPEG's frame header marker (SOF0..SOF2), or 0.
size_t frameHeader(const Bytes& j) {
  for (size_t i = 2; i + 9 < j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] >= 0xC0 && j[i + 1] <= 0xC2) return i;
  return 0;
}

// The frame header's size set to w x h, the data left as it is.
Bytes withFrameSize(Bytes j, int w, int h) {
  const size_t at = frameHeader(j);
  j[at + 5] = uint8_t(h >> 8), j[at + 6] = uint8_t(h);
  j[at + 7] = uint8_t(w >> 8), j[at + 8] = uint8_t(w);
  return j;
}

Bytes cut(const Bytes& b, size_t size) {
  return Bytes(b.begin(), b.begin() + std::ptrdiff_t(std::min(size, b.size())));
}

void be32(Bytes& b, uint32_t v) {
  for (int k = 3; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
}

void pngChunk(Bytes& png, const char* type, const Bytes& data) {
  be32(png, uint32_t(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  be32(png, uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// A w x h PNG of a photograph, 8-bit RGB or RGBA, not interlaced; its header
// may say another size (the data then being w x h's).
Bytes png(int w, int h, bool alpha, int headerW = 0, int headerH = 0) {
  const int components = alpha ? 4 : 3;
  const Bytes px = photo(w, h, components);
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    const auto row = px.begin() + std::ptrdiff_t(size_t(y) * size_t(w) * size_t(components));
    raw.insert(raw.end(), row, row + w * components);
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9);
  packed.resize(packedSize);
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  be32(header, uint32_t(headerW ? headerW : w));
  be32(header, uint32_t(headerH ? headerH : h));
  header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
  pngChunk(out, "IHDR", header);
  pngChunk(out, "IDAT", packed);
  pngChunk(out, "IEND", {});
  return out;
}

void writePictureSeeds(const fs::path& out) {
  const int side = Image::kMaxPixelsPerSide;
  const Bytes baseline = jpeg(40, 30, Scans::Baseline), progressive = jpeg(40, 30, Scans::Progressive);
  write(out / "baseline.jpg", baseline);
  write(out / "progressive.jpg", progressive);
  write(out / "scan_per_colour.jpg", jpeg(40, 30, Scans::ScanPerColour));
  write(out / "many_scans.jpg",
        jpeg(40, 30, Scans::Progressive, 3, JCS_RGB, JCS_YCbCr, scanPerCoefficient()));
  write(out / "grey.jpg", jpeg(33, 17, Scans::Baseline, 1, JCS_GRAYSCALE, JCS_GRAYSCALE));
  write(out / "cmyk.jpg", jpeg(24, 24, Scans::Baseline, 4, JCS_CMYK, JCS_CMYK));
  write(out / "ycck_progressive.jpg", jpeg(24, 24, Scans::Progressive, 4, JCS_CMYK, JCS_YCCK));
  // Damaged: cut short in the data, right after the frame header, and a frame larger than its data.
  write(out / "baseline_cut.jpg", cut(baseline, baseline.size() / 2));
  write(out / "progressive_cut.jpg", cut(progressive, progressive.size() / 2));
  write(out / "frame_header_only.jpg", cut(baseline, frameHeader(baseline) + 19));
  write(out / "frame_larger_than_data.jpg", withFrameSize(baseline, 640, 480));
  // At the side bound and one past it; a progressive one past what is read whole.
  write(out / "side_at_bound.jpg", jpeg(side, 8, Scans::Baseline));
  write(out / "side_past_bound.jpg", jpeg(side + 1, 8, Scans::Baseline));
  write(out / "progressive_past_buffered.jpg", withFrameSize(progressive, 4097, 4096));

  const Bytes rgba = png(20, 14, true);
  write(out / "rgba.png", rgba);
  write(out / "rgb.png", png(9, 31, false));
  write(out / "rgba_cut.png", cut(rgba, rgba.size() - 20));
  Bytes badCrc = rgba;
  badCrc[badCrc.size() - 16] ^= 0xFF;  // the IDAT chunk's CRC
  write(out / "rgba_bad_crc.png", badCrc);
  write(out / "side_at_bound.png", png(side, 1, false));
  write(out / "side_past_bound.png", png(side + 1, 1, false));
  write(out / "header_past_buffered.png", png(16, 16, true, 4097, 4096));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarvo_fuzz_seeds OUT\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out / "xmlplist");
  fs::create_directories(out / "picture");
  writeXmlPlistSeeds(out / "xmlplist");
  writePictureSeeds(out / "picture");
  return ok ? 0 : 1;
}

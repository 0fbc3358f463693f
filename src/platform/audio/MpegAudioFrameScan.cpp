#include "platform/audio/MpegAudioFrameScan.h"

#include <cstring>
#include <deque>

namespace tarvo {

namespace {

// kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index].
constexpr int kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
constexpr int kRates[3] = {44100, 48000, 32000};

// How far into the file the first frame header is looked for (past junk the demuxer also skips).
constexpr int64_t kFirstFrameSearchBytes = 64 * 1024;
constexpr int64_t kBufferBytes = 256 * 1024;

// A window of the file read through the caller's reader.
class Window {
 public:
  Window(MpegAudioFrameScan::Reader read, void* context, int64_t fileSize)
      : read_(read), context_(context), fileSize_(fileSize), data_(kBufferBytes) {}

  // `n` bytes at `pos` (n ≤ 64), or nullptr past the end.
  const uint8_t* at(int64_t pos, int64_t n) {
    if (pos < 0 || pos + n > fileSize_) return nullptr;
    if (pos < start_ || pos + n > start_ + have_) {
      start_ = pos;
      have_ = read_(context_, pos, data_.data(), kBufferBytes);
      if (have_ < n) {
        have_ = 0;
        return nullptr;
      }
    }
    return data_.data() + (pos - start_);
  }

 private:
  MpegAudioFrameScan::Reader read_;
  void* context_;
  int64_t fileSize_;
  std::vector<uint8_t> data_;
  int64_t start_ = 0, have_ = 0;
};

bool sameStream(const MpegAudioFrameScan::Header& a, const MpegAudioFrameScan::Header& b) {
  return a.version == b.version && a.layer == b.layer && a.rate == b.rate;
}

// The first audio frame at or after `pos`: two chained headers in a row.
std::optional<int64_t> firstFrame(Window& w, int64_t pos) {
  for (int64_t p = pos; p < pos + kFirstFrameSearchBytes; ++p) {
    const uint8_t* h = w.at(p, 4);
    if (!h) return std::nullopt;
    const auto first = MpegAudioFrameScan::parseHeader(h);
    if (!first) continue;
    const uint8_t* next = w.at(p + first->length, 4);
    if (!next) return std::nullopt;
    const auto second = MpegAudioFrameScan::parseHeader(next);
    if (second && sameStream(*first, *second)) return p;
  }
  return std::nullopt;
}

// Past ID3v2 tags at the start of the file.
int64_t pastId3(Window& w) {
  int64_t pos = 0;
  for (;;) {
    const uint8_t* t = w.at(pos, 10);
    if (!t || std::memcmp(t, "ID3", 3) != 0) return pos;
    if ((t[6] | t[7] | t[8] | t[9]) & 0x80) return pos;
    const int64_t size = (int64_t{t[6]} << 21) | (int64_t{t[7]} << 14) | (int64_t{t[8]} << 7) | t[9];
    pos += 10 + size + ((t[5] & 0x10) ? 10 : 0);
  }
}

// A Xing, Info or VBRI frame that tells frame or byte counts: the demuxer reads it as a tag, not audio.
bool isTagFrame(Window& w, int64_t pos, const MpegAudioFrameScan::Header& h) {
  const int sideInfo = h.version == 3 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
  if (const uint8_t* x = w.at(pos + 4 + sideInfo, 8)) {
    if (std::memcmp(x, "Xing", 4) == 0 || std::memcmp(x, "Info", 4) == 0) return (x[7] & 0x03) != 0;
  }
  if (const uint8_t* v = w.at(pos + 36, 4)) return std::memcmp(v, "VBRI", 4) == 0;
  return false;
}

}  // namespace

std::optional<MpegAudioFrameScan::Header> MpegAudioFrameScan::parseHeader(const uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  const int version = (h[1] >> 3) & 3;
  const int layerBits = (h[1] >> 1) & 3;
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
    return std::nullopt;
  Header out;
  out.version = version;
  out.layer = 4 - layerBits;
  out.rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  out.mono = (h[3] >> 6) == 3;
  const int bitrate = kBitrates[version == 3 ? 0 : 1][out.layer - 1][bitrateIndex] * 1000;
  const int padding = (h[2] >> 1) & 1;
  if (out.layer == 1) {
    out.samples = 384;
    out.length = (12 * bitrate / out.rate + padding) * 4;
  } else if (out.layer == 2 || version == 3) {
    out.samples = 1152;
    out.length = 144 * bitrate / out.rate + padding;
  } else {
    out.samples = 576;
    out.length = 72 * bitrate / out.rate + padding;
  }
  if (out.length < 4) return std::nullopt;
  return out;
}

std::vector<MpegAudioFrameScan::Frame> MpegAudioFrameScan::framesBefore(Reader read, void* context,
                                                                        int64_t fileSize,
                                                                        int64_t targetSample,
                                                                        int prerollFrames,
                                                                        int64_t prerollBytes) {
  if (targetSample < 0 || fileSize <= 0) return {};
  Window w(read, context, fileSize);
  const auto start = firstFrame(w, pastId3(w));
  if (!start) return {};
  int64_t pos = *start;
  const auto first = parseHeader(w.at(pos, 4));
  if (isTagFrame(w, pos, *first)) pos += first->length;

  std::deque<Frame> recent;
  int64_t sample = 0;
  for (;;) {
    const uint8_t* h = w.at(pos, 4);
    if (!h) return {};
    const auto header = parseHeader(h);
    if (!header || !sameStream(*header, *first)) return {};
    recent.push_back(Frame{pos, sample, header->samples});
    // Keep only what the pre-roll needs: the frames before the current one
    // that reach back both far enough in frames and in bytes.
    while (recent.size() > static_cast<size_t>(prerollFrames) + 1 &&
           recent.back().bytePos - recent[1].bytePos >= prerollBytes)
      recent.pop_front();
    if (sample + header->samples > targetSample) return {recent.begin(), recent.end()};
    sample += header->samples;
    pos += header->length;
  }
}

}  // namespace tarvo

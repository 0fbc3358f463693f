// Finds, in a bare MPEG audio file (layers I to III), the byte position of the
// frame that holds a given sample by hopping from frame header to frame header
// from the start: exact for constant and variable bit rates, with or without a
// table of contents, and cheap, since only the four header bytes of each frame
// are looked at. A Xing, Info or VBRI frame at the start carries no audio and
// is not counted. Any header that breaks the chain (junk, a tag, another
// format, a truncated file) ends the scan without an answer, so the caller can
// fall back to decoding from the start.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvo {

class MpegAudioFrameScan {
 public:
  // One frame: where its header starts, which sample (counted from the first
  // audio frame of the file) it begins with, and how many it holds.
  struct Frame {
    int64_t bytePos = 0;
    int64_t firstSample = 0;
    int samples = 0;
  };

  // Reads `size` bytes at `offset` into `out`; returns how many it read (< size only at the end).
  using Reader = int64_t (*)(void* context, int64_t offset, uint8_t* out, int64_t size);

  // The frames from `prerollFrames` frames (and at least `prerollBytes` bytes)
  // before the frame holding `targetSample` up to and including that frame.
  // Empty when the file's frames cannot be followed that far.
  static std::vector<Frame> framesBefore(Reader read, void* context, int64_t fileSize, int64_t targetSample,
                                         int prerollFrames, int64_t prerollBytes);

  // The byte length and sample count of the frame whose header is `h` (4 bytes);
  // nullopt for a header that is not a valid MPEG audio frame header.
  struct Header {
    int length = 0;
    int samples = 0;
    int rate = 0;
    int version = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;    // 1..3
    bool mono = false;
  };
  static std::optional<Header> parseHeader(const uint8_t* h);
};

}  // namespace tarvo

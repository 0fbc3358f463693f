// One conversion of a track's source into a kit sample: decode, mix down to
// mono (the mean of the channels), resample to 44,100 Hz and write 16-bit
// little-endian PCM in a CAF file, of the first 3 seconds or of a trim window
// cut to at most 3 seconds. Synchronous; the converter runs it on a queue.
//
// Nothing is replaced before everything succeeded: the sample is written to
// "<output>.part", synced, and only then renamed over the output.
#pragma once

#include <optional>
#include <string>

namespace tarvo {

struct TrimWindow {
  float starttime = 0;
  float endtime = 0;
};

// A window as start and length in milliseconds.
struct WindowMs {
  long start = 0;
  long duration = 0;
};

class SampleConversion {
 public:
  static constexpr long kMaxMilliseconds = 3000;
  static constexpr long kMaxFrames = 132300;

  // start = round(starttime·1000), length = round(endtime·1000) − start, both
  // rounded half away from zero and the length cut to 3,000 ms; nothing for a
  // non-finite time, a negative start or an end not after the start.
  static std::optional<WindowMs> windowMs(const TrimWindow& window);

  // Decodes `input` (the window, or its first 3 s) into `part`, synced to
  // disk. False, with `part` removed, when the input yields no audio or a
  // step fails.
  static bool writePart(const std::string& input, const std::string& part,
                        const std::optional<TrimWindow>& window, std::string* error);
};

}  // namespace tarvo

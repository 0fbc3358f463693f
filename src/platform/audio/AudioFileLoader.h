// Decodes a whole audio file into memory in the engine format: libsndfile reads
// it as float, libsamplerate converts other rates to 44,100 Hz (best sinc), a
// mono file is duplicated to both channels and channels past the second are
// dropped. Main thread or worker; never the render thread.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioBuffers.h"

namespace tarvo {

class AudioFileLoader {
 public:
  // The decoded file, or null with a message in `error`.
  // Larger files are refused unopened (ten minutes of 192 kHz 24-bit stereo fit).
  static constexpr size_t kMaxFileBytes = size_t{1} << 30;
  static std::unique_ptr<AudioBuffers> load(const std::string& path, std::string* error);
};

}  // namespace tarvo

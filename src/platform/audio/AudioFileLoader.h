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
  static std::unique_ptr<AudioBuffers> load(const std::string& path, std::string* error);
};

}  // namespace tarvo

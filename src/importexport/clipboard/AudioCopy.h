// The export side of the audio clipboard: puts one WAVE file on it.
// Only 16-bit audio at 44,100 Hz is offered; anything else is refused.
#pragma once

#include <string>

#include "platform/ui/AudioClipboard.h"

namespace tarvo {

class AudioCopy {
 public:
  static constexpr uint64_t kMaxBytes = uint64_t{2} << 30;

  explicit AudioCopy(AudioClipboard& clipboard) : clipboard_(clipboard) {}

  void audiocopysetfilepath(const std::string& path) { audiocopyfilepath_ = path; }
  const std::string& audiocopyfilepath() const { return audiocopyfilepath_; }

  // False, with why, when the file is not 16-bit 44.1 kHz audio or the clipboard refused.
  bool copy(std::string* why);

 private:
  AudioClipboard& clipboard_;
  std::string audiocopyfilepath_;
};

}  // namespace tarvo

/*
 * Offers a file to the clipboard in one pass: its bytes are read whole, libsndfile judges its
 * header, and bytes and file address go out together.
 */
#include "importexport/clipboard/AudioCopy.h"

#include <sndfile.h>

#include <vector>

#include "importexport/clipboard/FileUri.h"
#include "platform/foundation/BoundedFile.h"

namespace tarvo {

bool AudioCopy::copy(std::string* why) {
  const auto refuse = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  std::vector<uint8_t> bytes;
  if (!BoundedFile::readAll(audiocopyfilepath_, static_cast<size_t>(kMaxBytes), bytes, why)) return false;
  SF_INFO info{};
  SNDFILE* f = sf_open(audiocopyfilepath_.c_str(), SFM_READ, &info);
  if (!f) return refuse("the file is not audio");
  sf_close(f);
  // The sample rate and both halves of libsndfile's format word must match, so a 24-bit WAVE or a
  // 16-bit AIFF is turned away; the channel count is not looked at.
  if (info.samplerate != 44100 || (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16 ||
      (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV)
    return refuse("only 16-bit WAVE audio at 44,100 Hz can be copied");
  return clipboard_.copyWave(std::move(bytes), FileUri::fromPath(audiocopyfilepath_), why);
}

}  // namespace tarvo

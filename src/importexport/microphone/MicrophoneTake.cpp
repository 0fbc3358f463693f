/*
 * Writes one take through libsndfile, keeping any failure in failed_ until the next open().
 */
#include "importexport/microphone/MicrophoneTake.h"

#include <sndfile.h>

namespace tarvo {

MicrophoneTake::~MicrophoneTake() {
  close();
}

bool MicrophoneTake::open(const std::string& path, std::string* error) {
  // Finishes a take still open, whose file handle would otherwise be lost.
  close();
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_CAF | SF_FORMAT_ALAC_16;
  file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  frames_ = 0;
  failed_ = file_ == nullptr;
  if (!file_ && error) *error = sf_strerror(nullptr);
  return file_ != nullptr;
}

void MicrophoneTake::write(const int16_t* samples, size_t count) {
  if (!file_ || count == 0) return;
  // With one channel a frame is one sample, so count serves as both.
  const sf_count_t n = sf_writef_short(file_, samples, static_cast<sf_count_t>(count));
  if (n != static_cast<sf_count_t>(count)) failed_ = true;
  frames_ += n;
}

bool MicrophoneTake::close() {
  // Repeated calls return the same result; before any open() it is true.
  if (!file_) return !failed_;
  if (sf_close(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace tarvo

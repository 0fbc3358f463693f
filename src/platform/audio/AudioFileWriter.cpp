// libsndfile writer for WAV, CAF and AIFF.
#include "platform/audio/AudioFileWriter.h"

#include <sndfile.h>

#include "platform/audio/AudioFormat.h"

namespace tarvo {

// Turns float frames into a 16-bit file through one libsndfile handle that open creates, the
// append methods write to and close releases. With no handle, appending and updating the header
// fail, while closing succeeds. The destructor closes too but drops the result, so call close()
// first to learn whether finishing worked.
AudioFileWriter::~AudioFileWriter() {
  close();
}

bool AudioFileWriter::open(const std::string& path, Type type, std::string* error, int channels) {
  close();
  SF_INFO info{};
  info.samplerate = static_cast<int>(kEngineSampleRate);
  // Any count other than 1 becomes stereo, so 6 gives a two-channel file.
  info.channels = channels == 1 ? 1 : 2;
  channels_ = info.channels;
  switch (type) {
    case Type::WAV: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case Type::CAF: info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE; break;
    case Type::AIFF: info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16; break;
  }
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    if (error) *error = std::string(sf_strerror(nullptr)) + ": " + path;
    return false;
  }
  // Clip instead of wrapping when float input exceeds full scale.
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  file_ = f;
  framesWritten_ = 0;
  return true;
}

bool AudioFileWriter::appendInterleaved(const float* data, uint32_t frames) {
  if (!file_) return false;
  const sf_count_t n = sf_writef_float(static_cast<SNDFILE*>(file_), data, frames);
  if (n != static_cast<sf_count_t>(frames)) return false;
  framesWritten_ += frames;
  return true;
}

bool AudioFileWriter::append(const float* left, const float* right, uint32_t frames) {
  // Two separate sides fit only a stereo file; a mono file takes its samples through
  // appendInterleaved.
  if (!file_ || channels_ != 2) return false;
  interleaved_.resize(static_cast<size_t>(frames) * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    interleaved_[2 * i] = left[i];
    interleaved_[2 * i + 1] = right[i];
  }
  const sf_count_t n = sf_writef_float(static_cast<SNDFILE*>(file_), interleaved_.data(), frames);
  if (n != static_cast<sf_count_t>(frames)) return false;
  framesWritten_ += frames;
  return true;
}

bool AudioFileWriter::updateHeader() {
  if (!file_) return false;
  sf_command(static_cast<SNDFILE*>(file_), SFC_UPDATE_HEADER_NOW, nullptr, 0);
  return sf_error(static_cast<SNDFILE*>(file_)) == SF_ERR_NO_ERROR;
}

bool AudioFileWriter::close() {
  if (!file_) return true;
  SNDFILE* f = static_cast<SNDFILE*>(file_);
  // Cleared first, so a second close, or the destructor's, finds nothing to do.
  file_ = nullptr;
  // A failed write of the header shows in the file's error state before closing.
  sf_write_sync(f);
  const bool ok = sf_error(f) == SF_ERR_NO_ERROR;
  // sf_close stands before ok because && would otherwise skip it after an earlier error and leak
  // the handle.
  return sf_close(f) == 0 && ok;
}

}  // namespace tarvo

// Writes engine-format audio to a file with libsndfile: WAV and AIFF (16-bit PCM)
// or CAF (16-bit little-endian PCM), stereo (or mono) at 44,100 Hz. Not for the render
// thread: a recorder hands it buffers on a worker thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo {

class AudioFileWriter {
 public:
  enum class Type { WAV, CAF, AIFF };

  AudioFileWriter() = default;
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  bool open(const std::string& path, Type type, std::string* error, int channels = 2);
  // Appends `frames` frames of the two channels; false on a write error.
  bool append(const float* left, const float* right, uint32_t frames);
  // Appends `frames` interleaved frames of the file's channel count.
  bool appendInterleaved(const float* data, uint32_t frames);
  // Rewrites the header for the frames written so far (the file stays open).
  bool updateHeader();
  // Finishes the file; safe to call more than once. False when finishing the
  // file (its header, its last bytes) failed.
  bool close();
  bool isOpen() const { return file_ != nullptr; }
  uint64_t framesWritten() const { return framesWritten_; }

 private:
  void* file_ = nullptr;  // SNDFILE*
  uint64_t framesWritten_ = 0;
  int channels_ = 2;
  std::vector<float> interleaved_;
};

}  // namespace tarvo

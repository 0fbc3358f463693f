// One microphone take: 44,100 Hz mono samples written as Apple Lossless in
// a CAF file. Only a closed take is complete on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE;

namespace tarvo {

class MicrophoneTake {
 public:
  MicrophoneTake() = default;
  ~MicrophoneTake();
  MicrophoneTake(const MicrophoneTake&) = delete;
  MicrophoneTake& operator=(const MicrophoneTake&) = delete;

  // Starts a new file at `path`, replacing one there.
  bool open(const std::string& path, std::string* error);
  void write(const int16_t* samples, size_t count);
  // Finishes the file; false when a write or the close failed.
  bool close();

  bool isOpen() const { return file_ != nullptr; }
  int64_t frames() const { return frames_; }
  bool failed() const { return failed_; }

 private:
  SNDFILE* file_ = nullptr;
  int64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace tarvo

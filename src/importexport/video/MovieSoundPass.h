// MovieSoundPass: gives a silent movie a sound track. The WAVE file is
// encoded to AAC (the export's AAC converter) into a scratch file beside the
// result, then the movie's video stream is copied unchanged and the AAC stream
// added into a new QuickTime movie; sound past the end of the video is left
// out. The scratch file goes on every path; a failed or cancelled pass removes
// the movie it was writing and leaves the source movie alone.
#pragma once

#include <atomic>
#include <string>

class MovieSoundPass {
 public:
  // Answers "" or what failed.
  static std::string run(const std::string& movie, const std::string& wave, const std::string& result,
                         const std::atomic<bool>& cancelled);

 private:
  static std::string mux(const std::string& movie, const std::string& sound, const std::string& result,
                         const std::atomic<bool>& cancelled);
};

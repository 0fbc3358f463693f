// What the recorders need of a higher layer to trim a file to AAC. The engine
// only declares it; the app's recording installer gives it the AAC converter,
// and until one is set no trim can be made. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class RecorderTrimmer {
 public:
  // A conversion under way. Dropping it stops the conversion; nothing is
  // reported after that.
  class Conversion {
   public:
    virtual ~Conversion() = default;
  };

  virtual ~RecorderTrimmer() = default;
  // Starts writing the first `frames` frames of the WAVE file `source` as AAC
  // in an MPEG-4 file at `destination`; `done` follows once, on the main
  // thread, with whether it completed. Null when no conversion can be made.
  virtual std::unique_ptr<Conversion> trimToAac(const std::string& source, const std::string& destination,
                                                uint64_t frames, std::function<void(bool completed)> done) = 0;
};

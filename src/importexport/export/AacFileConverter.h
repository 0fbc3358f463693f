// Converts a WAVE file into AAC in an MPEG-4 audio file (libavcodec's native
// "aac" encoder, 44,100 Hz, two channels, 192 kbit/s; libavformat's "ipod"
// muxer). The conversion runs on a thread of its own into "<destination>.part",
// which is renamed over the destination only when complete. Reports reach the
// delegate on the main thread: progress (0..1), then completion or failure,
// exactly once. cancel() stops the conversion and joins its thread before it
// returns; nothing is reported after it, and no ".part" is left. A ".part"
// already there is taken over only when it is the app's own (see OwnEntries),
// else the conversion fails and the file stays. A frame limit converts only
// the source's first frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class AacFileConverter {
 public:
  struct Delegate {
    std::function<void(double fraction)> progress;
    std::function<void()> completed;
    std::function<void(const std::string& error)> failed;
  };

  static constexpr uint64_t kWholeFile = UINT64_MAX;

  AacFileConverter(Delegate delegate, std::string source, std::string destination,
                   uint64_t frameLimit = kWholeFile);
  ~AacFileConverter();
  AacFileConverter(const AacFileConverter&) = delete;
  AacFileConverter& operator=(const AacFileConverter&) = delete;

  void start();
  void cancel();
  const std::string& destination() const { return destination_; }

  // The conversion itself, on the calling thread; answers "" or an error.
  // `progress` is called now and then; `cancelled` is polled between frames.
  static std::string convert(const std::string& source, const std::string& destination,
                             const std::function<void(double)>& progress, const std::atomic<bool>& cancelled,
                             uint64_t frameLimit = kWholeFile);

 private:
  struct Shared {
    std::atomic<bool> cancelled{false};
  };
  Delegate delegate_;
  std::string source_, destination_;
  uint64_t frameLimit_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::thread worker_;
};

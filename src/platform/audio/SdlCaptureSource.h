// The default SDL2 capture device at 44,100 Hz mono 16-bit. Its callback
// copies samples into a fixed lock-free ring of blocks; when the ring is full
// the samples are dropped and counted, never waited for.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <memory>

#include "platform/audio/CaptureSource.h"
#include "platform/foundation/SpscRing.h"

namespace tarvo {

class SdlCaptureSource : public CaptureSource {
 public:
  static constexpr size_t kBlockSamples = 512;
  static constexpr size_t kBlocks = 512;  // about six seconds

  SdlCaptureSource();
  ~SdlCaptureSource() override;

  bool open(std::string* error) override;
  void close() override;
  size_t drain(const Sink& sink) override;
  bool lost() const override;
  uint64_t overruns() const override { return overruns_.load(std::memory_order_relaxed); }

 private:
  struct Block {
    uint32_t count;
    int16_t samples[kBlockSamples];
  };
  static void callback(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<SpscRing<Block, kBlocks>> ring_;
  std::atomic<uint64_t> overruns_{0};
};

}  // namespace tarvo

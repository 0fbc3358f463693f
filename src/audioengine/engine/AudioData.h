// A sample slot: one sound file decoded into memory in the engine format.
// Loading is synchronous on the main thread. The render thread reads `audio()`,
// `lengthInFrames` and `isLoading` without a lock; a replaced sample is handed to
// the controller's deferred releaser, so a render cycle that still reads it
// finishes before it is freed. A failed load leaves the slot empty and not loading,
// so the next request loads again.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "audioengine/engine/AERefs.h"
#include "platform/audio/AudioBuffers.h"

class AudioData : public AERefs {
 public:
  explicit AudioData(int64_t tag = -1);
  ~AudioData() override;

  // Decodes the file at `path` into the slot (main thread); false when it failed.
  bool load(const std::string& path);
  // Drops the sample (deferred while a render cycle may read it).
  void freeAudio();

  // Render thread: the sample, or null when the slot holds none.
  const tarvo::AudioBuffers* audio() const { return audio_.load(std::memory_order_acquire); }

  int64_t tag() const { return tag_; }
  uint32_t lengthInFrames() const { return lengthInFrames_.load(std::memory_order_relaxed); }
  void setLengthInFrames(uint32_t n) { lengthInFrames_.store(n, std::memory_order_relaxed); }
  bool isLoading() const { return isLoading_.load(std::memory_order_acquire); }
  void setIsLoading(bool b) { isLoading_.store(b, std::memory_order_release); }

 private:
  int64_t tag_;
  std::shared_ptr<const tarvo::AudioBuffers> owned_;
  std::atomic<const tarvo::AudioBuffers*> audio_{nullptr};
  std::atomic<uint32_t> lengthInFrames_{0};
  std::atomic<bool> isLoading_{false};
};

// A group filter that changes the playback rate of its group's stream, like a
// tape run faster or slower: at rate r it consumes r input frames per output
// frame, so pitch and tempo change together (rate 2 is an octave up and twice
// as fast). The rate is set directly or in cents (rate = 2^(cents / 1200)).
//
// Algorithm: linear interpolation over a small input FIFO. The read position is
// fractional; before each block the filter pulls from its source whatever input
// the block will read, then drops the frames it has passed. The FIFO is sized
// once for the fastest rate, so rendering never allocates.
//
// Threads: the rate may be set from any thread (atomic, taken once per block);
// filter() runs on the render thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/audio/AudioBuffers.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioNodes.h"

namespace tarvo {

class VarispeedFilter : public GroupFilter {
 public:
  static constexpr float kMinRate = 0.25f;
  static constexpr float kMaxRate = 4.0f;
  static constexpr float kMinCents = -2400.0f;
  static constexpr float kMaxCents = 2400.0f;

  VarispeedFilter();

  // Clamped to kMinRate..kMaxRate; a value that is not a number is ignored.
  void setPlaybackRate(float rate);
  float playbackRate() const { return rate_.load(std::memory_order_relaxed); }
  // Clamped to kMinCents..kMaxCents; a value that is not a number is ignored.
  void setPlaybackCents(float cents);
  float playbackCents() const;

  void filter(AudioSource& source, uint64_t hostTime, float* left, float* right, uint32_t frames) override;

 private:
  void filterBlock(AudioSource& source, double rate, float* left, float* right, uint32_t frames);

  // One block reads at most kMaxRate * kMaxRenderBlockFrames frames past a position
  // that is below kMaxRate + 1 after the previous block; a few frames to spare.
  static constexpr uint32_t kCapacity = static_cast<uint32_t>(kMaxRate) * (kMaxRenderBlockFrames + 2) + 8;

  std::atomic<float> rate_{1.0f};
  AudioBuffers input_;
  uint32_t available_ = 0;  // valid frames at the front of input_
  double position_ = 0;     // read position in input_, in frames
};

}  // namespace tarvo

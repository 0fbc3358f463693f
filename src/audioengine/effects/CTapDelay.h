// CTapDelay: tempo-synced multi-tap delay (mono). The input passes at unit gain
// and 2..6 taps read a ring whose length is tapCount tap intervals, an interval
// being a fraction of one beat at the sequencer's tempo. Taps read before the
// write, so the echoes land on multiples of the interval, the nearest loudest.
//
// The ring lives in a 96 s buffer allocated once, zero-filled; with the tempo
// held at 10 BPM or more the ring never uses more than its first 1,058,400
// samples. Clears are requested from the main thread and done by the render
// thread at its next buffer, so the buffer is only ever written on one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audioengine/effects/CFX.h"

class CTapDelay final : public CFX {
 public:
  static constexpr uint32_t kBufferSize = 4233600;  // 16 beats at 10 BPM
  static constexpr uint32_t kUsedSize = 1058400;    // six 2/3-beat intervals at 10 BPM
  static constexpr int kMaxTaps = 6;
  static constexpr float kMinTempo = 10.0f;

  CTapDelay();

  void activate() override { requestClear(); }
  void reset() override { requestClear(); }
  void onSwitchedOn() override;
  void setParam1(float speed) override;   // Speed: interval as a fraction of a beat
  void setParam2(float repeat) override;  // Repeat: number of taps and their gains
  float tick(float sample) override;
  void processMono(float* buffer, int32_t frames) override;

  float speedFactor() const { return speedFactor_; }
  int32_t tapCount() const { return tapCount_; }
  float tapGain(int k) const { return tapGains_[k]; }
  float tapInterval() const { return tapInterval_; }
  float ringLength() const { return ringLength_; }

 private:
  struct FreeDeleter {
    void operator()(float* p) const;
  };
  void requestClear() { clearRequested_.store(true, std::memory_order_release); }
  void retime();

  float speedFactor_ = 0.75f;
  float speed_ = 0.0f;
  RelaxedAtomic<int32_t> tapCount_{3};
  float tapInterval_ = 0.0f;
  RelaxedAtomic<float> ringLength_{0.0f};
  RelaxedAtomic<uint32_t> tapPositions_[kMaxTaps];
  RelaxedAtomic<float> tapGains_[kMaxTaps];
  std::unique_ptr<float, FreeDeleter> buffer_;
  RelaxedAtomic<uint64_t> writeIndex_{0};
  std::atomic<bool> clearRequested_{false};
};

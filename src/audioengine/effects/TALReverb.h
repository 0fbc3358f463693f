// TALReverb: stereo plate-style reverb. The two inputs are summed, pass a
// one-second pre-delay line, a modulated input diffuser and high/low-cut
// two-pole filters, then feed two banks of five damped comb filters whose
// lengths wander slowly at random; each bank goes through a chain of six
// all-pass diffusers. Left and right mix the two banks 0.7/0.3 and 0.3/0.7.
// Delay lengths are the prime at or above the time in samples.
//
// The network is allocated once at construction. A reset is requested from the
// main thread and done in place by the render thread at its next buffer (the
// sizes never change, so nothing is freed or allocated). Noise comes from the
// object's own generator, never from the C library's shared one.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "audioengine/effects/CFX.h"

class TALReverb final : public CFX {
 public:
  static constexpr int kCombs = 5;
  static constexpr int kAllpasses = 6;
  static constexpr int kTimes = 11;

  TALReverb();
  void reset() override { resetRequested_.store(true, std::memory_order_release); }
  void setParam1(float roomSize) override;
  void setParam2(float highCut) override;
  void processStereo(float* left, float* right, uint32_t frames) override;

  // Samples for a time in ms, raised to the next prime.
  static int lengthForMs(float ms);
  float roomSize() const { return roomSize_; }
  float highCut() const { return highCut_; }
  float delayTime(int i) const { return delayTimes_[i]; }
  int combLengthA(int i) const { return combsA_[i].length; }
  int combLengthB(int i) const { return combsB_[i].length; }
  int allpassLengthA(int i) const { return allpassesA_[i].length; }
  int allpassLengthB(int i) const { return allpassesB_[i].length; }
  int preDelayLength() const { return preDelay_.length; }
  int diffuserLength() const { return diffuser_.length; }

 private:
  // Uniform draws r in 0 .. 2^31 - 1, one generator per object.
  struct Random {
    uint32_t state;
    uint32_t next() {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      return state >> 1;
    }
    float uniform() { return static_cast<float>(next()) * 4.656612873e-10f; }  // r * 2^-31
  };
  struct DelayLine {
    float gain = 0;
    std::vector<float> samples;
    int readNewer = 0, readOlder = 0, writePos = 0;
    float interpolated = 0;
    int length = 0;
    float store = 0;
  };
  struct Allpass {
    float timeMs = 0;
    float gain = 0;
    std::vector<float> samples;
    int length = 0;
    int writePos = 0, readNewer = 0, readOlder = 0;
    float interpolated = 0;
  };
  struct Noise {
    uint32_t counter = 0;
    float target = 0, value = 0;
    float smoothing = 5000.0f, norm = 0.00019996f, drawScale = 4.656612873e-10f;
    int32_t period = 22188;
  };
  struct TwoPole {
    float f = 0, k = 0, p = 0, gainScale = 0;
    float input = 0, stage1 = 0, stage2 = 0, prevInput = 0, prevStage1 = 0;
    float lastSetting = -1.0f, cutoffFactor = 1.0f;
  };

  void buildNetwork();  // sizes and zero-fills every record (construction only)
  void clearNetwork();  // returns every record to its fresh state, in place
  void initNoise(Noise& n);
  float slowRandom(Noise& n);
  static float readInterpolated(const std::vector<float>& s, int length, int writePos, float d,
                                int& readNewer, int& readOlder, float& interpolated);
  static float twoPole(TwoPole& t, float setting, float s);

  RelaxedAtomic<float> delayGains_[kTimes];
  float delayTimes_[kTimes];
  RelaxedAtomic<float> roomSize_{0.5f};
  float preDelayAmount_ = 0.0f;
  float lowCut_ = 0.0f;
  float damping_ = 1.0f;
  RelaxedAtomic<float> highCut_{1.0f};
  DelayLine preDelay_;
  std::array<DelayLine, kCombs> combsA_, combsB_;
  std::array<Noise, kCombs> jitterA_, jitterB_, wanderA_, wanderB_;
  std::array<Allpass, kAllpasses> allpassesA_, allpassesB_;
  Allpass diffuser_;
  TwoPole highCutFilter_, lowCutFilter_;
  Random random_;
  std::atomic<bool> resetRequested_{false};
};

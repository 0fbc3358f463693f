// COverdrive: sample-and-hold crusher with a gain stage (mono). A new input
// sample is taken every floor(holdLength) + 1 samples, scaled as if 16-bit,
// multiplied by the drive, clamped and scaled back.
#pragma once

#include "audioengine/effects/CFX.h"

class COverdrive final : public CFX {
 public:
  COverdrive();
  void setParam1(float distortion) override;
  void setParam2(float crush) override;
  float tick(float sample) override;
  void processMono(float* buffer, int32_t frames) override;

  float drive() const { return drive_; }
  float holdLength() const { return holdLength_; }

 private:
  float heldSample_ = 0.0f;
  float holdCounter_ = -1.0f;  // -1 forces a take
  RelaxedAtomic<float> holdLength_{64.0f};
  float limit_ = 550.0f;
  RelaxedAtomic<float> drive_{1.0f};
  int32_t driveScale_ = 32;
};

// COverdrive: sample-and-hold crusher with gain.
#include "audioengine/effects/COverdrive.h"

#include <algorithm>
#include <cmath>

// Holds input samples for a stretch and amplifies them with a hard limit. The setters derive drive
// and hold length, and tick keeps the held sample and its counter across buffers.
COverdrive::COverdrive() {
  effectName = "Overdrive";
  param1Name = "Distortion";
  param2Name = "Crush";
}

void COverdrive::setParam1(float x) {
  drive_ = (10.0f * x + 0.5f) * static_cast<float>(driveScale_);
}

void COverdrive::setParam2(float y) {
  // Grows exponentially: 0 gives about 1.09, a take every 2 samples, and 1 gives about 59.6, a
  // take every 60.
  holdLength_ = static_cast<float>(((std::exp((y + 1.0f) * 4.0f) + 4.0f) * 0.5f - 2.0f) * 0.04f);
}

float COverdrive::tick(float s) {
  if (holdCounter_ == -1.0f || holdCounter_ > holdLength_) {
    heldSample_ = s;
    holdCounter_ = 1.0f;
  } else {
    holdCounter_ += 1.0f;
  }
  // At full drive, 336, the overall gain is 336 / 32768 * 4000, about 41.
  float v = heldSample_ * 0.000030517578f * drive_;
  v = std::clamp(v, -limit_, limit_);
  return v * 4000.0f;
}

void COverdrive::processMono(float* buffer, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) buffer[i] = COverdrive::tick(buffer[i]);
}

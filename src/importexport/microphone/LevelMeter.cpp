/*
 * Keeps the latest samples in a ring and turns their RMS into decibels and a bar width.
 */
#include "importexport/microphone/LevelMeter.h"

#include <cmath>

namespace tarvo {

float LevelMeter::widthForDb(float db) {
  // Undoes the 20·log10 of averagePowerDb(): 0 dB gives 330 points, −20 dB gives 33.
  return kFullWidth * std::pow(10.0f, 0.05f * db);
}

void LevelMeter::feed(const int16_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    window_[next_] = samples[i];
    next_ = (next_ + 1) % kWindow;
  }
}

float LevelMeter::averagePowerDb() const {
  double sum = 0;
  // Order does not matter to a sum, so next_ is ignored.
  for (int16_t s : window_) sum += static_cast<double>(s) * s;
  const double rms = std::sqrt(sum / kWindow) / 32768.0;
  if (rms <= 0) return kFloorDb;
  const float db = static_cast<float>(20.0 * std::log10(rms));
  return db < kFloorDb ? kFloorDb : db;
}

void LevelMeter::reset() {
  window_.assign(kWindow, 0);
  next_ = 0;
}

}  // namespace tarvo

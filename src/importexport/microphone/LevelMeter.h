// The microphone popup's input level: the RMS of the last 0.03 s of samples
// in dB (−160 for silence) and the bar width 330·10^(0.05·dB) points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvo {

class LevelMeter {
 public:
  static constexpr float kFullWidth = 330.0f;
  static constexpr float kFloorDb = -160.0f;
  static constexpr size_t kWindow = 1323;  // 0.03 s at 44,100 Hz

  static float widthForDb(float db);

  void feed(const int16_t* samples, size_t count);
  float averagePowerDb() const;
  float width() const { return widthForDb(averagePowerDb()); }
  void reset();

 private:
  std::vector<int16_t> window_ = std::vector<int16_t>(kWindow, 0);
  size_t next_ = 0;
};

}  // namespace tarvo

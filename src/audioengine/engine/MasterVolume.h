// Master volume of the engine: the response curve from the 0..1 control value
// to the main group's gain (flat at the bottom, steep near the top, 0.125 at
// full), pause and resume, and ten-step fades in and out.
//
// Every gain this class sets goes through the curve: resume and the fades
// work on control values and apply gain(value), so a stored value never
// reaches the output raw (a raw 1.2 would be about 20 dB above full).
#pragma once

#include <atomic>

#include "audioengine/engine/MasterVolumeHost.h"

class MasterVolume {
 public:
  explicit MasterVolume(MasterVolumeHost& host) : host_(host) {}

  // 0.125 x (1 + sin(((sin((90 v + 270) deg) + 1) x 90 + 270) deg)).
  static float gain(float v);

  void setMasterVolume(float v);
  void pauseMasterVolume();
  void resumeMasterVolume();
  void fadeInMasterVolumeWithDuration(float seconds);
  void fadeOutMasterVolumeWithDuration(float seconds);
  void fadeInMasterVolume();
  void fadeOutMasterVolume();

  bool masterVolumeIsDisabled() const { return disabled_.load(std::memory_order_relaxed); }
  bool isFadingMasterVolume() const { return fading_.load(std::memory_order_relaxed); }
  // Control value of a running fade.
  float fadingMasterVolume() const { return fadingValue_.load(std::memory_order_relaxed); }
  // Control value whose gain the main group has now.
  float outputValue() const { return outputValue_.load(std::memory_order_relaxed); }

 private:
  void apply(float value);

  MasterVolumeHost& host_;
  std::atomic<bool> disabled_{false};
  std::atomic<bool> fading_{false};
  std::atomic<float> fadingValue_{0};
  std::atomic<float> outputValue_{0};
  std::atomic<float> fadeDuration_{0};
};

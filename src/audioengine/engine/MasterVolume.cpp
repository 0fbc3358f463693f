// Master volume curve, pause/resume and fades: see MasterVolume.h.
#include "audioengine/engine/MasterVolume.h"

#include <cmath>

namespace {
// Maps the control value to a main-group gain and fades in steps of a tenth of the Session's
// volume. outputValue_ holds the control value last sent out and fadingValue_ the fade's position.
// While disabled_ is set, setMasterVolume() stores the volume but leaves the sound alone; fade
// steps call apply() directly and so are still heard.
constexpr double kPi = 3.1415926535897;
constexpr double kDegree = kPi / 180.0;
constexpr auto R = std::memory_order_relaxed;
constexpr float kRoundingSlack = 1e-4f;
}  // namespace

float MasterVolume::gain(float v) {
  // Two sine stages make a steep curve: v = 0 gives 0, v = 0.5 gives a = 315, b about 296.4 and
  // gain about 0.013, v = 1 gives 0.125.
  const float a = 90.0f * v + 270.0f;  // single precision, as stored documents expect
  const double inner = std::sin(static_cast<double>(a) * kDegree) + 1.0;
  const double b = inner * 90.0 + 270.0;
  return static_cast<float>(0.125 * (1.0 + std::sin(b * kDegree)));
}

void MasterVolume::apply(float value) {
  outputValue_.store(value, R);
  host_.setMainGroupVolume(gain(value));
}

void MasterVolume::setMasterVolume(float v) {
  host_.markRecordForSaving();
  if (!disabled_.load(R)) apply(v);
  host_.setSessionMasterVolume(v);
}

void MasterVolume::pauseMasterVolume() {
  outputValue_.store(0, R);
  host_.setMainGroupVolume(0.0f);
  // Makes a fade step that is still scheduled return without effect.
  fading_.store(false, R);
  disabled_.store(true, R);
}

void MasterVolume::resumeMasterVolume() {
  fading_.store(false, R);
  disabled_.store(false, R);
  apply(host_.sessionMasterVolume());
}

void MasterVolume::fadeInMasterVolumeWithDuration(float seconds) {
  if (seconds > 0.0f && !fading_.load(R)) {
    fadingValue_.store(outputValue_.load(R), R);
    fading_.store(true, R);
    fadeDuration_.store(seconds, R);
    fadeInMasterVolume();
  } else {
    setMasterVolume(host_.sessionMasterVolume());
  }
}

void MasterVolume::fadeInMasterVolume() {
  if (!fading_.load(R)) return;
  const float target = host_.sessionMasterVolume();
  float v = fadingValue_.load(R) + target / 10.0f;
  // Ten additions of a tenth may fall short of the target by rounding.
  if (v >= target - kRoundingSlack * target) {
    v = target;
    fading_.store(false, R);
    disabled_.store(false, R);
  }
  fadingValue_.store(v, R);
  apply(v);
  // The first step runs at once: 0 to 0.8 over 2 s takes ten steps of 0.08, 0.2 s apart, ending
  // after 1.8 s.
  if (fading_.load(R))
    host_.performAfterDelay(fadeDuration_.load(R) / 10.0, [this] { fadeInMasterVolume(); });
}

void MasterVolume::fadeOutMasterVolumeWithDuration(float seconds) {
  if (!(seconds > 0.0f) || fading_.load(R)) {
    setMasterVolume(0.0f);
    return;
  }
  fadingValue_.store(outputValue_.load(R), R);
  fadeDuration_.store(seconds, R);
  fading_.store(true, R);
  // Stays set after the fade, until a resume or a completed fade-in clears it.
  disabled_.store(true, R);
  fadeOutMasterVolume();
}

void MasterVolume::fadeOutMasterVolume() {
  if (!fading_.load(R)) return;
  const float target = host_.sessionMasterVolume();
  float v = fadingValue_.load(R) - target / 10.0f;
  // A stored volume of 0 would never get there: stop at once.
  if (v <= kRoundingSlack * target || !(target > 0.0f)) {
    v = 0.0f;
    fading_.store(false, R);
  }
  fadingValue_.store(v, R);
  apply(v);
  if (fading_.load(R))
    host_.performAfterDelay(fadeDuration_.load(R) / 10.0, [this] { fadeOutMasterVolume(); });
}

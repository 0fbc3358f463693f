// While an offline render runs, the stage follows the rendered audio instead of
// the display: one physics step per 1/60 s of rendered frames, and its clock
// reads the rendered time. The render then holds the notes a live play holds,
// however much faster than real time it runs. The engine wiring drives it from
// the offline pass; the playing stage joins it. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "audioengine/recording/OfflineStageStepper.h"

class OfflineStageClock {
 public:
  static constexpr uint32_t kFramesPerStep = 735;  // 44,100 Hz / 60
  static constexpr double kStepSeconds = 1.0 / 60.0;

  static OfflineStageClock& shared();
  void resetForTests();

  void join(OfflineStageStepper* s);
  void leave(OfflineStageStepper* s);

  // A render steps the steppers: they leave the display's frames meanwhile.
  bool driving() const { return driving_; }
  // While driving: the run loop's time when the render began, plus the steps rendered.
  double now() const { return origin_ + double(steps_) * kStepSeconds; }

  void begin();
  // Another kFramesPerStep frames were rendered.
  void step();
  void end();

 private:
  std::vector<OfflineStageStepper*> steppers_;
  bool driving_ = false;
  double origin_ = 0;
  uint64_t steps_ = 0;
};

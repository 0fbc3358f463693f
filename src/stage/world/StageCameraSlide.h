// StageCameraSlide: the "stagelimit" animation that brings a stage panned out
// of reach back: the camera centre moves from where it is to a target over
// 0.25 s (or the given duration) with an ease-out curve, on the main run
// loop's frames. The target is
// the model value at once (finish() jumps there); each frame the grid, the
// ropes, the LFO links and the selection frame follow the camera.
#pragma once

#include <chipmunk/chipmunk.h>

#include "platform/foundation/RunLoop.h"

class MStage;

class StageCameraSlide {
 public:
  static constexpr double kDuration = 0.25;
  explicit StageCameraSlide(MStage* stage) : stage_(stage) {}
  ~StageCameraSlide() { stop(); }
  StageCameraSlide(const StageCameraSlide&) = delete;
  StageCameraSlide& operator=(const StageCameraSlide&) = delete;

  void start(cpVect from, cpVect to, double duration = kDuration);
  // Jumps to the target and ends the slide (nothing when none runs).
  void finish();
  bool running() const { return observer_ != 0; }
  cpVect target() const { return to_; }

 private:
  void step();
  void stop();
  void follow();
  MStage* stage_;  // not owned
  cpVect from_ = cpvzero, to_ = cpvzero;
  double start_ = 0;
  double duration_ = kDuration;
  tarvo::RunLoop::ObserverId observer_ = 0;
};

// StageCameraSlide: eased interpolation of the camera centre per frame.
#include "stage/world/StageCameraSlide.h"

#include <algorithm>

#include "platform/ui/Animator.h"
#include "stage/world/MStage.h"

// Moves the camera centre from one point to another over a set time, driven by a main run loop
// frame observer. Starting drops any slide in progress; each frame then derives the position from
// elapsed time and refreshes what depends on the camera.
void StageCameraSlide::start(cpVect from, cpVect to, double duration) {
  stop();
  duration_ = duration;
  from_ = from;
  to_ = to;
  start_ = tarvo::RunLoop::main().now();
  observer_ = tarvo::RunLoop::main().addFrameObserver([this](double) { step(); });
}

void StageCameraSlide::step() {
  // With a duration of 0.5, a frame 0.2 s in gives 0.4; a late one at 0.7 s clamps to 1 and ends
  // the slide.
  const double t = std::clamp((tarvo::RunLoop::main().now() - start_) / duration_, 0.0, 1.0);
  const double k = tarvo::Animator::curveValue(tarvo::AnimationCurve::EaseOut, t);
  stage_->physic_view_center = cpvlerp(from_, to_, k);
  follow();
  if (t >= 1.0) stop();
}

void StageCameraSlide::finish() {
  if (!running()) return;
  stop();
  stage_->physic_view_center = to_;
  follow();
}

void StageCameraSlide::follow() {
  stage_->updategrid();
  for (const auto& j : stage_->joints()) j->updatelayer();
  for (const auto& o : stage_->objects())
    if (o->kind() == ObjectKind::Lfo) o->updatelayer();
  stage_->objectselectionview.updatecenter();
}

void StageCameraSlide::stop() {
  if (observer_) tarvo::RunLoop::main().removeFrameObserver(observer_);
  observer_ = 0;
}

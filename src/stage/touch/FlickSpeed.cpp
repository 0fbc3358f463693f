#include "stage/touch/FlickSpeed.h"

void FlickSpeed::start(double t, cpVect p) {
  samples_.clear();
  samples_.push_back({t, p});
}

void FlickSpeed::add(double t, cpVect p) {
  samples_.push_back({t, p});
  // The oldest one kept is the last that lies beyond the window.
  while (samples_.size() > 2 && t - samples_[1].t >= window_) samples_.pop_front();
}

cpVect FlickSpeed::perEvent() const {
  if (samples_.size() < 2) return cpvzero;
  const Sample& a = samples_.front();
  const Sample& b = samples_.back();
  const double dt = b.t - a.t;
  if (!(dt > 0)) return cpvsub(b.p, a.p);
  return cpvmult(cpvsub(b.p, a.p), 1.0 / (dt * kEventRate));
}

// StagePivot: the pin that holds a cross or a wheel: a Chipmunk pivot joint
// between the space's static body (anchored at a world point) and the object's
// body (anchored at its centre). Only a moving body is pinned: a pivot between
// two static bodies has nothing to solve and Chipmunk refuses it.
#pragma once

#include <chipmunk/chipmunk.h>

class StagePivot {
 public:
  StagePivot() = default;
  ~StagePivot() { release(); }
  StagePivot(const StagePivot&) = delete;
  StagePivot& operator=(const StagePivot&) = delete;

  // Pins `body` at its current position (replacing a previous pin).
  void pin(cpSpace* space, cpBody* body);
  // Takes the pin out of the space and frees it.
  void release();
  // Out of the space / back into it, kept.
  void leave();
  void enter();
  cpConstraint* joint() const { return joint_; }

 private:
  cpSpace* space_ = nullptr;
  cpConstraint* joint_ = nullptr;
};

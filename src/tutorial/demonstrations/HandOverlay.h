// The part of the tutorial overlay that the hand demonstrations move: the hand
// container and its images, the ring, the overlay's stage ratio and ring gap,
// and its guard. The overlay implements it; tests use a plain one.
#pragma once

#include "platform/ui/View.h"

// The images inside the hand container: each hand with its touch mark, and the two pinch poses.
enum class HandImage { One, OneTouch, Two, TwoTouch, Three, ThreeTouch, PinchIn, PinchOut };

class HandOverlay {
 public:
  virtual ~HandOverlay() = default;
  virtual tarvo::View& handview() = 0;
  virtual tarvo::View& handimage(HandImage which) = 0;
  virtual tarvo::View& highlightimgview() = 0;
  virtual double stageratio() const = 0;
  virtual double gap() const = 0;
  // True when the tutorial is no longer at (step, substep): the chain ends.
  virtual bool doreturn(int step, int substep) const = 0;
};

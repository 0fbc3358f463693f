// The hand demonstrations of the four tutorial steps as data: one row per
// substep, naming its shape (touch cycle, ring, tool choice between the two,
// pinch, the grid ring, or only a reset of the hand images) and that shape's
// values. Hand points are stage units (times the overlay's stage ratio)
// unless marked plain; ring points are plain points.
#pragma once

#include <utility>
#include <vector>

#include "platform/ui/Animator.h"
#include "tutorial/demonstrations/HandOverlay.h"

struct DemoPoint {
  double x = 0, y = 0;
  bool plain = false;      // overlay points, not stage units
  bool fromright = false;  // x counts from W - gap (x = W - gap - this x); plain points
  bool onkitsets = false;  // on the kit-set strip's middle line, x a fraction of its width
};

struct DemoMove {
  DemoPoint to;
  double duration;
  tarvo::AnimationCurve curve;
};

// A hand presses, optionally moves, and lifts.
struct TouchCycle {
  HandImage hand = HandImage::One, touch = HandImage::OneTouch;
  DemoPoint start;
  std::vector<DemoMove> moves;
  double lift = 15;        // the hand image's lift offset d at the start
  double vanishlift = -1;  // d at the vanish, when it differs (else lift)
  double appear = 0.3, appeardelay = 0.8;
  bool opaque = false;  // the hand image made opaque at the press
  double release = 0.15;
  tarvo::AnimationCurve releasecurve = tarvo::AnimationCurve::EaseOut;
  double vanishdelay = 0;
  bool taps = false;            // x advances by 180 per run of the taps (the overlay's touchcount)
  bool unguardedmoves = false;  // the moves' and release's completions skip the guard
  DemoPoint dragged;            // where the tap shows while an object of `draggedshape` is dragged
  int draggedshape = -1;
};

struct RingSpot {
  DemoPoint tablet, phone;
  double iphonexoffset = 0;
};

// When the awaited tool counts as chosen.
struct ToolRule {
  enum Kind { PlacingIs, PlacingIsNot, EraserOn } kind = PlacingIs;
  int code = 0;
};

struct DemoRow {
  int step = 0, substep = 0;
  enum Kind { Touch, PureRing, ToolChoice, Pinch, GridRing, ResetOnly, TouchLatch } kind = Touch;
  TouchCycle touch;
  RingSpot ring;
  ToolRule tool;
  HandImage pinchfrom = HandImage::PinchOut, pinchto = HandImage::PinchIn;
  // Set at once before anything else (image alphas).
  std::vector<std::pair<HandImage, double>> startalphas;
  bool hidehandfirst = true;  // handview alpha 0 before the decision
  bool ringofffirst = false;  // the ring is put out with the start state
  // The ring is put out (alpha 0, identity) when the hand branch begins.
  bool ringoffforhand = true;
  // Set at once when a hand branch begins, after the ring goes out.
  std::vector<std::pair<HandImage, double>> handalphas;
  // On the phone, while the palette shows its first page and no tool was touched, the
  // hand swipes up on the palette first.
  bool palette = false;
  // TouchLatch: the touch cycle after the latch (the one before is `touch`).
  TouchCycle latched;
  std::vector<std::pair<HandImage, double>> latchedalphas;
};

// The row of (step, substep), or nullptr when the substep shows no demonstration.
const DemoRow* demorow(int step, int substep);
const std::vector<DemoRow>& demorows();

// FlickSpeed: how fast a finger or the mouse was moving when it let go,
// whatever the rate its events came at. It keeps the positions (screen
// points) of the last `window` seconds, with the one before them, and gives
// their travel per 1/60 s: the move a finger makes between two touch events
// on a 60 Hz screen, which is what a throw is made of.
#pragma once

#include <chipmunk/chipmunk.h>

#include <deque>

class FlickSpeed {
 public:
  static constexpr double kEventRate = 60;

  explicit FlickSpeed(double window) : window_(window) {}

  // A new gesture at p.
  void start(double t, cpVect p);
  void add(double t, cpVect p);
  // The travel per 1/60 s over the kept positions, (0, 0) without two of them.
  cpVect perEvent() const;

 private:
  struct Sample {
    double t;
    cpVect p;
  };
  double window_;
  std::deque<Sample> samples_;
};

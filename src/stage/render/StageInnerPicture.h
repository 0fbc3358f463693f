// StageInnerPicture: the inner picture view of a stage object (a source's
// emitter, a planet, black hole or bumper picture): a square layer of a fixed
// size inside the object's main view, its picture name, and its two kinds of
// motion, both run by the view layer's clock outside the physics step:
// - a pulse: a scale set at once and animated back to the identity (ease-out);
// - a turn: the rotation running from 0 to a full angle over a period, for
//   ever, until stopped (the next start begins again from angle 0).
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Animator.h"
#include "platform/ui/Layer.h"

class StageInnerPicture {
 public:
  explicit StageInnerPicture(double size);
  ~StageInnerPicture();
  StageInnerPicture(const StageInnerPicture&) = delete;
  StageInnerPicture& operator=(const StageInnerPicture&) = delete;

  double size() const { return size_; }
  const std::shared_ptr<tarvo::Layer>& layer() const { return layer_; }

  // Scale `scale` at once, back to the identity over `duration` seconds.
  void pulse(double scale, double duration);
  // Turns from 0 to `fullangle` every `period` seconds, replacing a running turn.
  void startturning(double fullangle, double period);
  void stopturning();
  bool turning() const { return ticker_ != 0; }
  // The rotation shown now (0 when not turning).
  double rotation() const { return rotation_; }

  std::string imgname;  // empty: no picture
  // Drawn when the picture is missing: a ball family's outline (0..3), else a ring.
  int fallbackcode = -1;

 private:
  void setrotation(double a);

  double size_;
  std::shared_ptr<tarvo::Layer> layer_;
  tarvo::Animator::TickerId ticker_ = 0;
  double rotation_ = 0;
};

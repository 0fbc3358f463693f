// MGridLine: one line of the stage grid: its axis (0 vertical, other values
// horizontal), its position in grid-view coordinates and the alpha of its white
// colour. A drawing layer reads these (its stage counts their changes); the
// model keeps them headless.
#pragma once

#include <chipmunk/chipmunk.h>

class MStage;

class MGridLine {
 public:
  MGridLine(MStage* stage, int axis);
  void setalpha(float a);
  void updatepos(cpVect p);
  cpVect getpos() const { return pos_; }
  float alpha() const { return alpha_; }
  int axis() const { return axis_; }
  void setAxis(int a);
  // Bounds of the line's layer (origin and size).
  cpBB bounds() const { return bounds_; }

 private:
  MStage* stage_;  // not owned: the stage owns its grid lines
  int axis_;
  float alpha_ = 0;
  cpVect pos_ = cpvzero;
  cpBB bounds_{};
};

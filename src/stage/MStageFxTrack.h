// MStageFxTrack: one cell of the effect-send matrix: whether the notes of one
// ball family feed one effect send.
#pragma once

class MStageFxTrack {
 public:
  MStageFxTrack(bool active, int shape_type) : active(active), shape_type(shape_type) {}
  bool active = true;
  int shape_type = 0;  // the family (0..3) the cell stands for
};

// The tutorial's gates: which touch gestures and tool actions each substep
// allows. Pure functions of the step, the substep and the code; a step outside
// 0..2 allows every code. Whether the tutorial runs is the caller's business.
#pragma once

#include <vector>

class TutorialGates {
 public:
  // A row of a gate table: the substeps first..last of a step allow `codes`.
  struct Row {
    int step;
    int firstsubstep;
    int lastsubstep;
    std::vector<int> codes;
  };

  // Gestures: 1 tap-and-swipe, 7 two-finger zoom and pan, 8 three-finger speed swipe.
  static bool touchesactionenabled(int step, int substep, int gesture);
  // Tool actions (palette shape codes, 50 eraser, 51 more shapes, 60..67 command bar, ...).
  static bool toolsactionenabled(int step, int substep, int action);

  static const std::vector<Row>& touchesrows();
  static const std::vector<Row>& toolsrows();
};

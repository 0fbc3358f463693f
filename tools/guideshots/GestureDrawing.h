// Small drawings of the mouse-and-keyboard gestures for the guides: the mouse
// with its pressed buttons (or its wheel) lit, the keys held beside it, and
// which way to drag or turn. Drawn with Cairo at twice the size they are shown.
#pragma once

#include <string>
#include <vector>

struct GestureDrawing {
  enum class Motion { None, Hold, Drag, Pinch, Sideways, Still, UpDown };
  std::string name;
  std::vector<std::string> keys;  // key caps held, left to right
  bool left = false, right = false;
  Motion motion = Motion::None;
  bool middle = false;  // the middle button, which is the wheel
  bool apart = false;   // the keys are pressed one at a time, not held together

  // Every gesture the guides show, in the order they explain them.
  static const std::vector<GestureDrawing>& all();
  // Writes "<dir>/gesture_<name>.png"; false when it could not.
  bool write(const std::string& dir) const;
};

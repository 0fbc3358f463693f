// MObjectSelection: the frame with four corner marks around the selected object.
// Keeps its frame size, corner centres, centre (stage-view coordinates) and alpha;
// a view layer draws them.
#pragma once

#include <chipmunk/chipmunk.h>

#include <array>
#include <string>

class MStage;

class MObjectSelection {
 public:
  static constexpr float kCornerSize = 39;  // side of a corner mark, points

  explicit MObjectSelection(MStage* stage) : stage_(stage) {}
  void updateimage();
  void updatedisplay();
  void updateframe();
  void updatecenter();

  float width = 100, height = 100;
  cpVect center = cpv(50, 50);
  float alpha = 0;
  bool hidden = false;
  // Corner centres in frame coordinates: top left, top right, bottom right, bottom left.
  std::array<cpVect, 4> corners{};
  std::array<std::string, 4> cornerimages;

 private:
  MStage* stage_;  // not owned
};

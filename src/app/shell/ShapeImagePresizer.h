// Writes the shape pictures at the sizes the stage draws them, ahead of use:
// each base picture's large "<base>_800" bundle form scaled down with the best
// filter to 400, 200, 100, 50, 25 and 10 pixels a side, as "<base>_<size>.png"
// in a folder (the root view controller uses Documents/.data/images, which is
// what UIController::addcommonimg reads when not reading the bundle). Nothing
// in the launch runs it: the bundle already carries every size.
#pragma once

#include <array>
#include <string>
#include <vector>

class ShapeImagePresizer {
 public:
  static constexpr std::array<int, 6> kSizes = {400, 200, 100, 50, 25, 10};

  // The base names: the four ball shapes with their "_static" and "_home"
  // forms, then the other object kinds.
  static const std::vector<std::string>& basenames();

  // One picture at one size; false when the large form is missing or the
  // file cannot be written.
  static bool resize(const std::string& base, int size, const std::string& folder);
  // Every base name at every size; how many files were written.
  static int installAll(const std::string& folder);
};

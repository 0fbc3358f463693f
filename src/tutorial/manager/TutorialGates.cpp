// The two gate tables. Steps 0..2 list what they allow; any code not listed,
// negative ones included, is refused there. Other steps allow everything.
#include "tutorial/manager/TutorialGates.h"

#include <algorithm>

namespace {

bool allowedBy(const std::vector<TutorialGates::Row>& rows, int step, int substep, int code) {
  if (step < 0 || step > 2) return true;
  for (const TutorialGates::Row& r : rows)
    if (r.step == step && substep >= r.firstsubstep && substep <= r.lastsubstep)
      return std::find(r.codes.begin(), r.codes.end(), code) != r.codes.end();
  return false;
}

}  // namespace

const std::vector<TutorialGates::Row>& TutorialGates::touchesrows() {
  // 2 (touch) and 4 (erase) are in the sets although no caller asks them.
  static const std::vector<Row> rows = {
      {0, 0, 8, {1, 2, 4, 7}},    {1, 0, 7, {1, 2, 4, 7}},       {2, 0, 0, {1, 2, 4, 7}},
      {2, 1, 2, {1, 2, 4, 7, 9}}, {2, 3, 9, {1, 2, 4, 7, 8, 9}},
  };
  return rows;
}

const std::vector<TutorialGates::Row>& TutorialGates::toolsrows() {
  static const std::vector<Row> rows = {
      {0, 0, 0, {0, 10, 50, 67}},
      {0, 1, 2, {0, 10}},
      {0, 3, 3, {0, 10, 50}},
      {0, 4, 8, {0, 10, 50, 67}},
      {1, 0, 0, {0, 1, 10, 50}},
      {1, 1, 1, {0, 1, 2, 10, 50}},
      {1, 2, 2, {0, 1, 2, 3, 10, 50}},
      {1, 3, 7, {0, 1, 2, 3, 10, 50, 62}},
      {2, 0, 9, {0, 1, 2, 3, 10, 50, 62}},
  };
  return rows;
}

bool TutorialGates::touchesactionenabled(int step, int substep, int gesture) {
  return allowedBy(touchesrows(), step, substep, gesture);
}

bool TutorialGates::toolsactionenabled(int step, int substep, int action) {
  return allowedBy(toolsrows(), step, substep, action);
}

// The rules of the tutorial's reports: one table of (family, step, substep,
// code) -> rule. A report with no row for the current substep does nothing.
#pragma once

#include <vector>

#include "platform/ui/Geometry.h"

class MObject;
class TutorialManager;

class TutorialChecks {
 public:
  enum class Family { Touches, Tools };
  struct Row {
    Family family;
    int step;
    int substep;
    int code;
    void (*rule)(TutorialManager&);
  };

  // Applies the rule of the row for that report, if there is one.
  static void check(TutorialManager& m, Family family, int code);
  static const std::vector<Row>& rows();

  // Objects on the current stage with that shape code.
  static int countshape(int shapecode);
  // Objects other than lines whose centre lies inside the root view.
  static int countvisible();
  // Where the object's picture's centre shows in the root view, and whether that is inside it.
  static tarvo::Point shownat(const MObject& o);
  static bool onscreen(const MObject& o);
};

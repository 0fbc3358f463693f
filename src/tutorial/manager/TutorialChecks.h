// The rules of the tutorial's reports: one table of (family, step, substep,
// code) -> rule. A report with no row for the current substep does nothing.
#pragma once

#include <vector>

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
};

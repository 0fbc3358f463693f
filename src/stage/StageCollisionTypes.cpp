// StageCollisionTypes: fixed table, the type is the position in it plus one.
#include "stage/StageCollisionTypes.h"

#include <cstring>
#include <iterator>

namespace {
// The order fixes the numbers: "fx" at index 9 is type 10. Inserting or moving a name renumbers
// those after it, and isBall() relies on the four ball shapes staying first.
const char* const kNames[] = {"circle",   "square", "triangle", "rectangle", "line",  "source",
                              "planet",   "blackhole", "bumper", "fx",        "car",   "carwheel",
                              "cross",    "wheel",  "scale",    "lfo",       "switcher",
                              "stageremovebounds", "homeremovebounds"};
}

cpCollisionType StageCollisionTypes::typeFor(const std::string& name) {
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (name == kNames[i]) return static_cast<cpCollisionType>(i + 1);
  return 0;
}

const char* StageCollisionTypes::nameOf(cpCollisionType type) {
  // The last valid type equals the table's size, because types start at 1.
  if (type == 0 || type > std::size(kNames)) return "";
  return kNames[type - 1];
}

bool StageCollisionTypes::isBall(cpCollisionType type) {
  return type >= 1 && type <= 4;
}

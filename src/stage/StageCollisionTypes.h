// StageCollisionTypes: the collision-type names of stage shapes mapped to the
// integer collision types Chipmunk uses. Unknown names map to 0 (Chipmunk's
// default type, which no handler names).
#pragma once

#include <chipmunk/chipmunk.h>

#include <string>

class StageCollisionTypes {
 public:
  static cpCollisionType typeFor(const std::string& name);
  // The name of a type, empty for 0 or an unknown value.
  static const char* nameOf(cpCollisionType type);
  static bool isBall(cpCollisionType type);
};

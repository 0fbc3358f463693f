// StageCollisionTypes: the collision-type names of stage shapes mapped to the
// integer collision types Chipmunk uses. The names are the object kinds' own
// (ObjectKindTable) and those of the stage bounds. Unknown names map to 0
// (Chipmunk's default type, which no handler names).
#pragma once

#include <chipmunk/chipmunk.h>

#include <string>

#include "stage/objects/ObjectKind.h"

class StageCollisionTypes {
 public:
  static cpCollisionType typeFor(const std::string& name);
  // The type of a kind's main shape.
  static cpCollisionType typeFor(ObjectKind kind);
  // The name of a type, empty for 0 or an unknown value.
  static const char* nameOf(cpCollisionType type);
  static bool isBall(cpCollisionType type);
};

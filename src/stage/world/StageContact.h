// StageContact: one contact a physics step reported to the stage, as its
// collision callback saw it. The space is locked during the step, so the
// callbacks only record; the stage makes the notes, switcher hits, life counts,
// removals and tutorial reports from these records once the step has returned.
#pragma once

#include <chipmunk/chipmunk.h>

#include <memory>

#include "stage/objects/MObject.h"

struct StageContact {
  enum class Kind : unsigned char {
    // A black hole turned a dynamic ball away: the ball is swallowed.
    Swallow,
    // The first step of a contact whose pair has the stage's post-solve.
    FirstContact,
  };
  Kind kind = Kind::FirstContact;
  // The objects of shapes A and B in the order Chipmunk gives the pair's
  // handler (none for the stage bounds), held until the stage has acted.
  std::shared_ptr<MObject> a, b;
  cpCollisionType typeb = 0;  // shape B's collision type
  double impulse = 0;         // |dot(total impulse, normal)|: the normal part, friction left out
};

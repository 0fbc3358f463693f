// StageContacts: the contacts one physics step reported, in the order its
// callbacks ran, and the removals that acting on them asks for. Both lists
// keep their storage from step to step, so a step allocates only when it
// reports more contacts than any step before it.
#pragma once

#include <chipmunk/chipmunk.h>

#include <memory>
#include <vector>

#include "stage/world/StageContact.h"

class StageContacts {
 public:
  StageContacts();

  // Inside the step, from the collision callbacks.
  void recordswallow(MObject* ball);
  void recordfirstcontact(cpArbiter* arb);
  void record(StageContact c);
  const std::vector<StageContact>& recorded() const { return recorded_; }

  // After the step: an object to take off the stage once every recorded
  // contact has been acted on. An object may be asked for more than once.
  void scheduleremove(MObject* o);
  const std::vector<std::shared_ptr<MObject>>& removals() const { return removals_; }

  // Lets go of the objects and keeps the storage.
  void clear();

 private:
  std::vector<StageContact> recorded_;
  std::vector<std::shared_ptr<MObject>> removals_;
};

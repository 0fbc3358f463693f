// StageObjectIndex: what the note path and the population code ask of the
// stage's objects in constant time: whether an object is on the stage (and
// its owning pointer), how many balls there are and which is the scale object
// (the first Scale in stage order). Kept current by MStage as objects are
// added, removed or change kind; a scan of the stage happens only when the
// scale object itself leaves or another object becomes a Scale.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "stage/objects/MObject.h"
#include "stage/objects/ObjectKind.h"

class StageObjectIndex {
 public:
  using ObjectPtr = std::shared_ptr<MObject>;

  // `o` was appended to the stage's list.
  void added(const ObjectPtr& o);
  // `o` left the stage's list (`objects` is the list without it).
  void removed(const MObject& o, const std::vector<ObjectPtr>& objects);
  // `o` changed from kind `was` to its current kind.
  void kindchanged(const MObject& o, ObjectKind was, const std::vector<ObjectPtr>& objects);
  void clear();

  ObjectPtr find(const MObject* o) const;
  bool contains(const MObject* o) const { return members_.count(o) != 0; }
  int ballcount() const { return ballcount_; }
  const ObjectPtr& scaleobject() const { return scaleobject_; }

 private:
  void findscaleobject(const std::vector<ObjectPtr>& objects);

  std::unordered_map<const MObject*, ObjectPtr> members_;
  int ballcount_ = 0;
  ObjectPtr scaleobject_;
};

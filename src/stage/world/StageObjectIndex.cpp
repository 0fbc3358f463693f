// StageObjectIndex: membership, ball count and the first scale object.
#include "stage/world/StageObjectIndex.h"

#include "stage/objects/ObjectKindTable.h"

void StageObjectIndex::added(const ObjectPtr& o) {
  // A null or an object already listed stops here, so no ball is counted twice.
  if (!o || !members_.emplace(o.get(), o).second) return;
  if (o->isball()) ++ballcount_;
  // Appended last: it is the first scale object only when there was none.
  if (o->kind() == ObjectKind::Scale && !scaleobject_) scaleobject_ = o;
}

void StageObjectIndex::removed(const MObject& o, const std::vector<ObjectPtr>& objects) {
  if (members_.erase(&o) == 0) return;
  // `o` is read after the erase has dropped the index's owning pointer, so the caller must keep it
  // alive.
  if (o.isball()) --ballcount_;
  if (scaleobject_.get() == &o) findscaleobject(objects);
}

void StageObjectIndex::kindchanged(const MObject& o, ObjectKind was, const std::vector<ObjectPtr>& objects) {
  if (!contains(&o) || was == o.kind()) return;
  // The object already reports its new kind, so the old one is looked up in the table: ball to
  // non-ball gives 0 - 1 = -1, ball to ball 0.
  ballcount_ += (o.isball() ? 1 : 0) - (ObjectKindTable::isball(kindcode(was)) ? 1 : 0);
  if (was == ObjectKind::Scale || o.kind() == ObjectKind::Scale) findscaleobject(objects);
}

void StageObjectIndex::clear() {
  members_.clear();
  ballcount_ = 0;
  scaleobject_.reset();
}

StageObjectIndex::ObjectPtr StageObjectIndex::find(const MObject* o) const {
  auto it = members_.find(o);
  return it == members_.end() ? nullptr : it->second;
}

void StageObjectIndex::findscaleobject(const std::vector<ObjectPtr>& objects) {
  // Reset first, so a stage without a Scale ends with none.
  scaleobject_.reset();
  for (const auto& x : objects)
    if (x->kind() == ObjectKind::Scale) {
      scaleobject_ = x;
      return;
    }
}

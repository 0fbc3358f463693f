// StageCollisionTypes: the type is the position in the list plus one. The list
// is the object kinds' collision types in table order (a kind's parts right
// after it), then the stage bounds.
#include "stage/world/StageCollisionTypes.h"

#include <vector>

#include "stage/objects/ObjectKindTable.h"

namespace {

struct Entry {
  const char* name;
  const ObjectKindTable::Definition* kind;  // nullptr for the stage bounds
  bool part;                                // the shapes of a kind's parts
};

const std::vector<Entry>& entries() {
  static const std::vector<Entry> list = [] {
    std::vector<Entry> l;
    for (const ObjectKindTable::Definition& d : ObjectKindTable::all()) {
      l.push_back({d.collisiontype, &d, false});
      if (d.partcollisiontype) l.push_back({d.partcollisiontype, &d, true});
    }
    l.push_back({"stageremovebounds", nullptr, false});
    l.push_back({"homeremovebounds", nullptr, false});
    return l;
  }();
  return list;
}

}  // namespace

cpCollisionType StageCollisionTypes::typeFor(const std::string& name) {
  const auto& l = entries();
  for (size_t i = 0; i < l.size(); ++i)
    if (name == l[i].name) return static_cast<cpCollisionType>(i + 1);
  return 0;
}

cpCollisionType StageCollisionTypes::typeFor(ObjectKind kind) {
  return typeFor(ObjectKindTable::of(kind).collisiontype);
}

const char* StageCollisionTypes::nameOf(cpCollisionType type) {
  const auto& l = entries();
  if (type == 0 || type > l.size()) return "";
  return l[type - 1].name;
}

bool StageCollisionTypes::isBall(cpCollisionType type) {
  const auto& l = entries();
  if (type == 0 || type > l.size()) return false;
  const Entry& e = l[type - 1];
  return e.kind && e.kind->ball && !e.part;
}

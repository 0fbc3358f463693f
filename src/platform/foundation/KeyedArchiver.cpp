// Keyed archive writer over BinaryPlistWriter. UIDs are handed out in the
// order objects are first met (root = 1), each object's dictionary is added
// to the plist once its encodeWithCoder has returned.
#include "platform/foundation/KeyedArchiver.h"

#include <cstring>

#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

namespace tarvo {

// "$null" takes index 0 here, so UID 0 can stand for nil and real entries start at 1.
KeyedArchiver::KeyedArchiver() {
  objects_.push_back(w_.addString("$null"));
}

// Outside an object (depth_ 0) the pair is dropped. Keys are compared by Ref, with a plain scan
// while the object has fewer than 32 keys and through a hash index after that.
void KeyedArchiver::put(const std::string& key, Ref value) {
  if (depth_ == 0) return;
  Frame& f = frames_[depth_ - 1];
  const Ref k = w_.addString(key);
  // A key encoded twice keeps its last value.
  size_t found = SIZE_MAX;
  if (f.keys.size() < 32) {
    for (size_t i = 0; i < f.keys.size(); ++i)
      if (f.keys[i] == k) found = i;
  } else {
    // Built by the first put that finds 32 keys: they enter at positions 0 to 31, and a new key
    // then joins at 32.
    if (f.index.empty())
      for (size_t i = 0; i < f.keys.size(); ++i) f.index.emplace(f.keys[i], i);
    auto it = f.index.find(k);
    if (it != f.index.end()) found = it->second;
  }
  if (found != SIZE_MAX) {
    f.values[found] = value;
    return;
  }
  // keys.size() is the new key's position only until the push_back below, so the index is updated
  // first.
  if (!f.index.empty()) f.index.emplace(k, f.keys.size());
  f.keys.push_back(k);
  f.values.push_back(value);
}

void KeyedArchiver::encodeInt64(const std::string& key, int64_t v) {
  put(key, w_.addInt(v));
}
void KeyedArchiver::encodeDouble(const std::string& key, double v) {
  put(key, w_.addReal(v));
}
void KeyedArchiver::encodeFloat(const std::string& key, float v) {
  put(key, w_.addFloat(v));
}
void KeyedArchiver::encodeBool(const std::string& key, bool v) {
  put(key, w_.addBool(v));
}
void KeyedArchiver::encodeString(const std::string& key, const std::string& v) {
  put(key, w_.addUid(uidForString(v)));
}
void KeyedArchiver::encodeBytes(const std::string& key, const uint8_t* bytes, size_t size) {
  put(key, w_.addData(bytes, size));
}
void KeyedArchiver::encodeObject(const std::string& key, const Archivable* object) {
  put(key, w_.addUid(object ? uidForArchivable(*object) : 0));
}
void KeyedArchiver::encodeValue(const std::string& key, const Value& value) {
  put(key, w_.addUid(uidForValue(value)));
}

// Claims an entry with a placeholder Ref, so that a UID can be referred to before its contents
// exist. The caller must fill objects_[uid] before finish() puts the list into the plist.
uint64_t KeyedArchiver::reserveUid() {
  objects_.push_back(0);
  return objects_.size() - 1;
}

uint64_t KeyedArchiver::uidForString(const std::string& s) {
  auto [it, inserted] = stringUids_.try_emplace(s, 0);
  if (inserted) {
    it->second = objects_.size();
    objects_.push_back(w_.addString(s));
  }
  return it->second;
}

uint64_t KeyedArchiver::uidForClass(const std::string& name) {
  auto [it, inserted] = classUids_.try_emplace(name, 0);
  if (!inserted) return it->second;
  it->second = reserveUid();
  std::vector<Ref> chain;
  for (const auto& c : ArchiveRegistry::classChain(name)) chain.push_back(w_.addString(c));
  Ref keys[2] = {w_.addString("$classname"), w_.addString("$classes")};
  Ref values[2] = {w_.addString(name), w_.addArray(chain)};
  objects_[it->second] = w_.addDict(keys, values, 2);
  return it->second;
}

uint64_t KeyedArchiver::uidForArchivable(const Archivable& object) {
  // The map is keyed by address, so objects must stay alive until the archive is finished: a new
  // object at a freed address would get the old one's UID.
  auto [it, inserted] = objectUids_.try_emplace(&object, 0);
  if (!inserted) return it->second;
  const uint64_t uid = reserveUid();
  // Stored before encodeWithCoder, so an object that refers back to this one finds its UID instead
  // of recursing. Nested calls may rehash the map, after which `it` must not be used.
  it->second = uid;
  // Nested objects may grow frames_ and move its elements, so a Frame reference must not be held
  // across encodeWithCoder; put() and the code below look the frame up by depth_ instead.
  if (depth_ == frames_.size()) frames_.emplace_back();
  frames_[depth_++].clear();
  object.encodeWithCoder(*this);
  // Comes last, so it replaces a "$class" the object may have encoded itself.
  put("$class", classRef(object.className()));
  const Frame& f = frames_[depth_ - 1];
  objects_[uid] = w_.addDict(f.keys, f.values);
  --depth_;
  return uid;
}

uint64_t KeyedArchiver::uidForValue(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null: return 0;
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real: {
      uint64_t bits;
      int kind = static_cast<int>(value.type());
      if (value.type() == Value::Type::Real) {
        double d = value.asReal();
        std::memcpy(&bits, &d, 8);
      } else {
        bits = static_cast<uint64_t>(value.asInt());
      }
      // The kind is part of the key, so integer 1 and real 1.0 get separate entries. Reals match
      // by bit pattern, which keeps 0.0 and -0.0 apart and lets a NaN match itself.
      auto [it, inserted] = numberUids_.try_emplace({kind, bits}, 0);
      if (inserted) {
        it->second = objects_.size();
        objects_.push_back(value.type() == Value::Type::Bool      ? w_.addBool(value.asBool())
                           : value.type() == Value::Type::Integer ? w_.addInt(value.asInt())
                                                                  : w_.addReal(value.asReal()));
      }
      return it->second;
    }
    case Value::Type::String: return uidForString(value.asString());
    case Value::Type::Data: {
      // Data is not looked up for an equal earlier entry: two equal blobs make two entries.
      uint64_t uid = reserveUid();
      objects_[uid] = w_.addData(value.asData().data(), value.asData().size());
      return uid;
    }
    case Value::Type::Date: {
      uint64_t uid = reserveUid();
      Ref keys[2] = {w_.addString("NS.time"), w_.addString("$class")};
      Ref values[2] = {w_.addReal(value.asDate().seconds), classRef("NSDate")};
      objects_[uid] = w_.addDict(keys, values, 2);
      return uid;
    }
    case Value::Type::Array: {
      // Reserved before the members, so a container precedes the members first met in it. As the
      // first value of a root at UID 1, ["a", "b"] takes 2, its strings 3 and 4, and the
      // NSMutableArray class 5.
      uint64_t uid = reserveUid();
      std::vector<Ref> members;
      members.reserve(value.size());
      for (const auto& e : value.asArray()) members.push_back(w_.addUid(uidForValue(e)));
      Ref keys[2] = {w_.addString("NS.objects"), w_.addString("$class")};
      Ref values[2] = {w_.addArray(members), classRef("NSMutableArray")};
      objects_[uid] = w_.addDict(keys, values, 2);
      return uid;
    }
    case Value::Type::Dictionary: {
      uint64_t uid = reserveUid();
      std::vector<Ref> keyUids, valueUids;
      keyUids.reserve(value.size());
      valueUids.reserve(value.size());
      for (const auto& [k, e] : value.asDictionary()) {
        keyUids.push_back(w_.addUid(uidForString(k)));
        valueUids.push_back(w_.addUid(uidForValue(e)));
      }
      Ref keys[3] = {w_.addString("NS.keys"), w_.addString("NS.objects"), w_.addString("$class")};
      Ref values[3] = {w_.addArray(keyUids), w_.addArray(valueUids), classRef("NSMutableDictionary")};
      objects_[uid] = w_.addDict(keys, values, 3);
      return uid;
    }
    case Value::Type::Object: {
      auto object = value.asObject();
      // An empty reference fails the cast as well and becomes nil without being logged.
      if (auto* a = dynamic_cast<const Archivable*>(object.get())) return uidForArchivable(*a);
      if (object) TLOG("object %p is not archivable; recorded as nil", static_cast<void*>(object.get()));
      return 0;
    }
  }
  return 0;
}

// Call it after the root is encoded: the array is made from objects_ as it stands, so entries
// added later would be left out.
std::vector<uint8_t> KeyedArchiver::finish(uint64_t rootUid) {
  Ref topKeys[1] = {w_.addString("root")};
  Ref topValues[1] = {w_.addUid(rootUid)};
  Ref top = w_.addDict(topKeys, topValues, 1);
  Ref objects = w_.addArray(objects_);
  Ref keys[4] = {w_.addString("$version"), w_.addString("$archiver"), w_.addString("$top"),
                 w_.addString("$objects")};
  Ref values[4] = {w_.addInt(100000), w_.addString("NSKeyedArchiver"), top, objects};
  return w_.finish(w_.addDict(keys, values, 4));
}

std::vector<uint8_t> KeyedArchiver::archivedData(const Archivable& root) {
  KeyedArchiver a;
  uint64_t rootUid = a.uidForArchivable(root);
  return a.finish(rootUid);
}

bool KeyedArchiver::archiveToFile(const Archivable& root, const std::string& path) {
  std::vector<uint8_t> bytes = archivedData(root);
  std::string error;
  if (!AtomicFile::write(path, bytes, &error)) {
    TLOG("Error writing archive %s: %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace tarvo

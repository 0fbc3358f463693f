// Writes a graph of Archivable objects as a keyed archive: a binary property
// list {"$archiver": "NSKeyedArchiver", "$version": 100000,
// "$top": {"root": UID}, "$objects": ["$null", ...]}.
//
// Objects, strings, boxed numbers, arrays, dictionaries and dates are entries
// of "$objects", referred to by UID (the entry's index); UID 0 is "$null"
// (nil). An object is a dictionary of its keys plus "$class", a UID to
// {"$classname", "$classes"}. Primitive encodes (int, float, bool, bytes)
// are stored inline in the object's dictionary; encodeString, encodeObject
// and encodeValue store a UID. Arrays and dictionaries take the
// "NS.objects" / "NS.keys" form with class NSMutableArray /
// NSMutableDictionary, dates NSDate with "NS.time". Equal strings and
// numbers share one entry; an Archivable reached twice (same address) is
// written once, so shared references stay shared. Value arrays and
// dictionaries are values and are written at each use.
//
// A cycle of objects is written as such (the object's UID is known before
// its keys are encoded) but KeyedUnarchiver rejects cycles: model graphs
// are expected to be trees with shared leaves.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/BinaryPlistWriter.h"
#include "platform/foundation/Value.h"

namespace tarvo {

class KeyedArchiver {
 public:
  void encodeInt(const std::string& key, int v) { encodeInt64(key, v); }
  void encodeInt64(const std::string& key, int64_t v);
  void encodeDouble(const std::string& key, double v);
  void encodeFloat(const std::string& key, float v);  // a 4-byte real
  void encodeBool(const std::string& key, bool v);
  void encodeString(const std::string& key, const std::string& v);
  void encodeBytes(const std::string& key, const uint8_t* bytes, size_t size);
  void encodeBytes(const std::string& key, const std::vector<uint8_t>& bytes) {
    encodeBytes(key, bytes.data(), bytes.size());
  }
  // nullptr is recorded as nil ($null).
  void encodeObject(const std::string& key, const Archivable* object);
  void encodeObject(const std::string& key, const std::shared_ptr<Archivable>& object) {
    encodeObject(key, object.get());
  }
  // Any value as an object: numbers boxed, containers as NS forms, null as nil.
  // An object reference that is not Archivable is recorded as nil and logged.
  void encodeValue(const std::string& key, const Value& value);

  static std::vector<uint8_t> archivedData(const Archivable& root);
  // Written atomically (temporary in the same folder, fsync, rename); false and logged on failure.
  static bool archiveToFile(const Archivable& root, const std::string& path);

 private:
  using Ref = BinaryPlistWriter::Ref;
  // The keys and values of an object being encoded. Key strings are uniqued
  // by the writer, so equal keys have equal Refs. Frames are reused across
  // objects to avoid allocating per object.
  struct Frame {
    std::vector<Ref> keys, values;
    std::unordered_map<Ref, size_t> index;  // filled only for objects with many keys
    void clear() {
      keys.clear();
      values.clear();
      index.clear();
    }
  };

  KeyedArchiver();
  std::vector<uint8_t> finish(uint64_t rootUid);
  void put(const std::string& key, Ref value);
  uint64_t reserveUid();
  uint64_t uidForArchivable(const Archivable& object);
  uint64_t uidForValue(const Value& value);
  uint64_t uidForString(const std::string& s);
  uint64_t uidForClass(const std::string& name);
  Ref classRef(const std::string& name) { return w_.addUid(uidForClass(name)); }

  BinaryPlistWriter w_;
  std::vector<Ref> objects_;  // "$objects": UID -> plist object
  std::vector<Frame> frames_;
  size_t depth_ = 0;  // frames_[0..depth_) are in use
  std::unordered_map<const Object*, uint64_t> objectUids_;
  std::unordered_map<std::string, uint64_t> stringUids_, classUids_;
  std::map<std::pair<int, uint64_t>, uint64_t> numberUids_;
};

}  // namespace tarvo

// Keyed archive reader over BinaryPlistReader: decodes "$objects" entries on
// demand by UID (objects and containers memoised), with a state per UID to
// catch cycles and an expansion budget so that shared entries cannot expand a
// small file into a huge tree.
#include "platform/foundation/KeyedUnarchiver.h"

#include <algorithm>

#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/AtomicFile.h"

namespace tarvo {
namespace {

using Entries = std::vector<std::pair<std::string_view, size_t>>;

// Steps back one from the first entry greater than the key: for entries a, k, k, z, a search for k
// stops at z and lands on the second k. The result points into `entries` and is good only while
// that vector is unchanged.
const size_t* find(const Entries& entries, std::string_view key) {
  // Sorted by key with stable order; the last of equal keys wins.
  auto it = std::upper_bound(
      entries.begin(), entries.end(), key,
      [](std::string_view k, const std::pair<std::string_view, size_t>& e) { return k < e.first; });
  if (it == entries.begin()) return nullptr;
  --it;
  return it->first == key ? &it->second : nullptr;
}

bool isNumber(BinaryPlistReader::Kind k) {
  return k == BinaryPlistReader::Kind::Integer || k == BinaryPlistReader::Kind::Real ||
         k == BinaryPlistReader::Kind::Bool;
}

Value numberValue(const BinaryPlistReader::Item& item) {
  switch (item.kind) {
    case BinaryPlistReader::Kind::Bool: return Value(item.boolValue);
    case BinaryPlistReader::Kind::Integer: return Value(static_cast<long long>(item.intValue));
    case BinaryPlistReader::Kind::Real: return Value(item.realValue);
    default: return Value();
  }
}

}  // namespace

// Keeps the first error, so the cause is not overwritten by what follows from it. The result is
// false so that callers can write `return fail(...)`.
bool KeyedUnarchiver::fail(const std::string& text) {
  if (!failed_) {
    failed_ = true;
    error_ = text;
  }
  return false;
}

bool KeyedUnarchiver::charge(size_t cost) {
  if (cost > budget_) return fail("archive expands far beyond its size");
  budget_ -= cost;
  return true;
}

void KeyedUnarchiver::failWithError(const std::string& text) {
  fail(text);
}

// Fills `out` with the dictionary's keys and the reader's indexes of their values, sorted for
// find(). In `dict` the keys come before the values: with three pairs, key 1 is member 1 and its
// value member 4. ASCII keys are views into the input bytes, so those must outlive the entries.
bool KeyedUnarchiver::dictEntries(const Item& dict, Entries& out) {
  out.clear();
  out.reserve(dict.count);
  std::string err;
  for (size_t k = 0; k < dict.count; ++k) {
    size_t keyIndex, valueIndex;
    Item key;
    if (!r_.member(dict, k, keyIndex, &err) || !r_.item(keyIndex, key, &err) ||
        !r_.member(dict, dict.count + k, valueIndex, &err))
      return fail(err);
    if (key.kind != Kind::String) return fail("dictionary key is not a string");
    bool ascii = !key.utf16;
    for (size_t i = 0; ascii && i < key.count; ++i) ascii = key.payload[i] < 0x80;
    if (ascii) {
      out.emplace_back(std::string_view(reinterpret_cast<const char*>(key.payload), key.count), valueIndex);
    } else {
      // Keys with other characters need converting; keyStore_ owns the result and must not move
      // its strings while views into them are in use.
      keyStore_.push_back(BinaryPlistReader::stringValue(key));
      out.emplace_back(keyStore_.back(), valueIndex);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

// Checks the outer dictionary first and sets up the tables per UID only once "$objects" is known.
// The root UID's range is left for valueForUid() to check.
bool KeyedUnarchiver::open(const uint8_t* bytes, size_t size, uint64_t& rootUid) {
  std::string err;
  Item top;
  if (!r_.open(bytes, size, &err) || !r_.item(r_.topObject(), top, &err)) return fail(err);
  if (top.kind != Kind::Dict) return fail("not a keyed archive: top object is not a dictionary");
  Entries entries;
  if (!dictEntries(top, entries)) return false;
  Item archiver, objects, topDict, root;
  const size_t* at = find(entries, "$archiver");
  if (!at || !r_.item(*at, archiver, &err) || archiver.kind != Kind::String ||
      BinaryPlistReader::stringValue(archiver) != "NSKeyedArchiver")
    return fail("not a keyed archive: no \"$archiver\" NSKeyedArchiver");
  at = find(entries, "$objects");
  if (!at || !r_.item(*at, objects, &err) || objects.kind != Kind::Array) return fail("missing \"$objects\"");
  at = find(entries, "$top");
  if (!at || !r_.item(*at, topDict, &err) || topDict.kind != Kind::Dict) return fail("missing \"$top\"");
  Entries topEntries;
  if (!dictEntries(topDict, topEntries)) return false;
  at = find(topEntries, "root");
  if (!at || !r_.item(*at, root, &err) || root.kind != Kind::Uid) return fail("missing \"$top\" root");
  objects_ = objects;
  // 0 is not decoded yet, 1 being decoded, 2 done.
  state_.assign(objects.count, 0);
  memoAt_.assign(objects.count, notKept);
  decodedCost_.assign(objects.count, 0);
  budget_ = BinaryPlistReader::expansionBudget(size);
  rootUid = root.uid;
  countReferences(rootUid);
  return true;
}

void KeyedUnarchiver::countReference(const Item& item) {
  // Stops at 2, as only one use or several matters. UIDs out of range are passed over here and
  // fail in valueForUid() when they are decoded.
  if (item.kind == Kind::Uid && item.uid < refs_.size() && refs_[item.uid] < 2) ++refs_[item.uid];
}

// Counts the references to each UID, so that only containers used more than
// once are kept for reuse and the others move straight into their owner. A
// malformed entry is skipped here; decoding reports it.
void KeyedUnarchiver::countReferences(uint64_t rootUid) {
  refs_.assign(objects_.count, 0);
  // The reference from "$top" lies outside "$objects", so the loop below would miss it.
  if (rootUid < refs_.size()) refs_[rootUid] = 1;
  std::string err;
  for (size_t uid = 1; uid < objects_.count; ++uid) {
    size_t index;
    Item dict;
    if (!r_.member(objects_, uid, index, &err) || !r_.item(index, dict, &err) || dict.kind != Kind::Dict)
      continue;
    for (size_t k = 0; k < dict.count; ++k) {
      size_t valueIndex;
      Item value;
      if (!r_.member(dict, dict.count + k, valueIndex, &err) || !r_.item(valueIndex, value, &err)) continue;
      // Looks one array deep because the members of NS.objects and NS.keys are UIDs. An array
      // listing UID 7 twice gives it a count of 2, so a container there is kept.
      if (value.kind == Kind::Array) {
        for (size_t m = 0; m < value.count; ++m) {
          size_t memberIndex;
          Item member;
          if (r_.member(value, m, memberIndex, &err) && r_.item(memberIndex, member, &err))
            countReference(member);
        }
      } else {
        countReference(value);
      }
    }
  }
}

bool KeyedUnarchiver::lookup(const std::string& key, Item& item) const {
  if (failed_ || frames_.empty()) return false;
  const size_t* at = find(frames_.back(), key);
  if (!at) return false;
  std::string err;
  if (!r_.item(*at, item, &err)) {
    const_cast<KeyedUnarchiver*>(this)->fail(err);
    return false;
  }
  return true;
}

bool KeyedUnarchiver::containsValueForKey(const std::string& key) const {
  return !failed_ && !frames_.empty() && find(frames_.back(), key) != nullptr;
}

// A missing key, nil, a UID out of range and a value that is not a number all give false without
// an error, so the caller's default is used; an unreadable item fails the archive.
bool KeyedUnarchiver::resolveNumber(const std::string& key, Item& item) {
  if (!lookup(key, item)) return false;
  if (item.kind == Kind::Uid) {
    // A boxed number: the UID points at a plain number in "$objects".
    size_t index;
    std::string err;
    if (item.uid == 0 || item.uid >= objects_.count) return false;
    if (!r_.member(objects_, static_cast<size_t>(item.uid), index, &err) || !r_.item(index, item, &err))
      return fail(err);
  }
  return isNumber(item.kind);
}

// A number outside the int range gives the default instead of being cut down: 3000000000 yields
// `def`.
int KeyedUnarchiver::decodeInt(const std::string& key, int def) {
  int64_t v = decodeInt64(key, def);
  return v < INT32_MIN || v > INT32_MAX ? def : static_cast<int>(v);
}

int64_t KeyedUnarchiver::decodeInt64(const std::string& key, int64_t def) {
  Item item;
  return resolveNumber(key, item) ? numberValue(item).asInt(def) : def;
}

double KeyedUnarchiver::decodeDouble(const std::string& key, double def) {
  Item item;
  return resolveNumber(key, item) ? numberValue(item).asReal(def) : def;
}

float KeyedUnarchiver::decodeFloat(const std::string& key, float def) {
  return static_cast<float>(decodeDouble(key, def));
}

bool KeyedUnarchiver::decodeBool(const std::string& key, bool def) {
  Item item;
  return resolveNumber(key, item) ? numberValue(item).asBool(def) : def;
}

std::string KeyedUnarchiver::decodeString(const std::string& key, const std::string& def) {
  return decodeValue(key).asString(def);
}

std::vector<uint8_t> KeyedUnarchiver::decodeBytes(const std::string& key) {
  // Moved out of the decoded value: a session's patterns are half a megabyte.
  Value v = decodeValue(key);
  return v.isData() ? std::move(v.mutableData()) : Value::DataType{};
}

// Two keys with the same UID yield the same instance, because valueForUid() keeps decoded objects.
std::shared_ptr<Archivable> KeyedUnarchiver::decodeObject(const std::string& key) {
  return decodeValue(key).asObjectOf<Archivable>();
}

Value::ArrayType KeyedUnarchiver::decodeArray(const std::string& key) {
  Value v = decodeValue(key);
  return v.isArray() ? std::move(v.mutableArray()) : Value::ArrayType{};
}

Value::DictionaryType KeyedUnarchiver::decodeDictionary(const std::string& key) {
  Value v = decodeValue(key);
  return v.isDictionary() ? std::move(v.mutableDictionary()) : Value::DictionaryType{};
}

Value KeyedUnarchiver::decodeValue(const std::string& key) {
  Item item;
  if (!lookup(key, item)) return {};
  // UIDs are left out because valueForUid() charges for them itself; charging here too would count
  // them twice.
  if (item.kind != Kind::Uid && !charge(BinaryPlistReader::expansionCost(item))) return {};
  switch (item.kind) {
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Real: return numberValue(item);
    case Kind::Date: return Value::date(item.realValue);
    case Kind::Data: return Value::data(item.payload, item.count);
    case Kind::String: return Value(BinaryPlistReader::stringValue(item));
    case Kind::Uid: return valueForUid(item.uid);
    default: return {};  // nested plain containers are not part of the format
  }
}

// An absent list is not an error: `out` stays empty, `present` is false and the result is true.
// Anything but an array of UIDs fails the archive.
bool KeyedUnarchiver::uidMembers(const Entries& entries, const char* key, std::vector<uint64_t>& out,
                                 bool& present) {
  out.clear();
  present = false;
  const size_t* at = find(entries, key);
  if (!at) return true;
  present = true;
  Item list;
  std::string err;
  if (!r_.item(*at, list, &err)) return fail(err);
  if (list.kind != Kind::Array) return fail(std::string("\"") + key + "\" is not an array");
  out.reserve(list.count);
  for (size_t k = 0; k < list.count; ++k) {
    size_t index;
    Item member;
    if (!r_.member(list, k, index, &err) || !r_.item(index, member, &err)) return fail(err);
    if (member.kind != Kind::Uid) return fail(std::string("\"") + key + "\" holds a value that is not a UID");
    out.push_back(member.uid);
  }
  return true;
}

// Decodes one "$objects" entry, recursing through decodeObjectDict() and initWithCoder() for what
// it holds. Null is returned both for nil and after a failure, so callers must test failed_ to
// tell them apart.
Value KeyedUnarchiver::valueForUid(uint64_t uid) {
  // Serves as the cost when the call returns before an item is read, so that a nil member still
  // adds to its container's cost.
  lastLeafCost_ = 16;
  if (failed_ || uid == 0) return {};
  if (uid >= objects_.count) {
    fail("UID " + std::to_string(uid) + " out of range");
    return {};
  }
  // The UID is still being decoded further up the stack, so it contains itself: an array at UID 3
  // whose first member is UID 3 arrives here on that member.
  if (state_[uid] == 1) {
    fail("cyclic reference to UID " + std::to_string(uid));
    return {};
  }
  // Kept values are handed out at their full recorded cost: one that cost 1000 takes another 1000
  // from the budget at each reuse. A container can be done but not kept when initWithCoder() asks
  // for the same key twice.
  if (state_[uid] == 2 && memoAt_[uid] != notKept) {
    if (!charge(decodedCost_[uid])) return {};
    return memo_[memoAt_[uid]];
  }
  // A value done but not kept (the count saw one reference) is decoded again;
  // the objects inside it are kept, so it comes back the same.
  size_t index;
  Item item;
  std::string err;
  if (!r_.member(objects_, static_cast<size_t>(uid), index, &err) || !r_.item(index, item, &err)) {
    fail(err);
    return {};
  }
  lastLeafCost_ = BinaryPlistReader::expansionCost(item);
  if (!charge(lastLeafCost_)) return {};
  // Plain values are decoded at each use; only objects and containers are memoised.
  switch (item.kind) {
    case Kind::Null: return {};
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Real: return numberValue(item);
    case Kind::Date: return Value::date(item.realValue);
    case Kind::Data: return Value::data(item.payload, item.count);
    case Kind::String: return Value(BinaryPlistReader::stringValue(item));
    case Kind::Uid:
    case Kind::Array: fail("unexpected plain UID or array in \"$objects\""); return {};
    case Kind::Dict: break;
  }
  // Bounds the recursion, and with it the stack used. Plain values have returned above and do not
  // count.
  if (depth_ >= maxDepth) {
    fail("nesting too deep");
    return {};
  }
  ++depth_;
  state_[uid] = 1;
  // Starts with the entry's own cost, which decodeObjectDict() raises by the members' costs for
  // arrays and dictionaries. An archived object stays at its own cost, as reuse only shares a
  // pointer.
  size_t cost = BinaryPlistReader::expansionCost(item);
  Value v = decodeObjectDict(item, cost);
  --depth_;
  if (failed_) return {};
  state_[uid] = 2;
  decodedCost_[uid] = cost;
  // Objects are kept whatever their count, so that later references get the same instance; other
  // values only when several uses were counted.
  if (v.isObject() || refs_[uid] > 1) {
    memoAt_[uid] = static_cast<uint32_t>(memo_.size());
    memo_.push_back(v);
  }
  return v;
}

// The result is cached per class UID. decodeObjectDict() holds the pointer, and the name in it,
// while nested objects add more classes, so classes_ must be a container that does not move its
// elements on insertion.
const KeyedUnarchiver::ClassInfo* KeyedUnarchiver::classFor(uint64_t classUid) {
  auto found = classes_.find(classUid);
  if (found != classes_.end()) return &found->second;
  std::string err;
  size_t classIndex;
  Item classDict, nameItem, chain;
  if (classUid == 0 || classUid >= objects_.count ||
      !r_.member(objects_, static_cast<size_t>(classUid), classIndex, &err) ||
      !r_.item(classIndex, classDict, &err) || classDict.kind != Kind::Dict) {
    fail("\"$class\" is not a class description");
    return nullptr;
  }
  Entries entries;
  if (!dictEntries(classDict, entries)) return nullptr;
  const size_t* at = find(entries, "$classname");
  if (!at || !r_.item(*at, nameItem, &err) || nameItem.kind != Kind::String) {
    fail("class description without \"$classname\"");
    return nullptr;
  }
  ClassInfo info;
  info.name = BinaryPlistReader::stringValue(nameItem);
  // The class itself when registered, else the nearest registered ancestor in "$classes".
  if (ArchiveRegistry::isRegistered(info.name)) {
    info.create = info.name;
  } else if ((at = find(entries, "$classes")) && r_.item(*at, chain, &err) && chain.kind == Kind::Array) {
    // With "$classes" of Sub, Base, NSObject and only Base registered, the loop passes Sub, sets
    // `create` to Base and stops.
    for (size_t k = 0; k < chain.count && info.create.empty(); ++k) {
      size_t index;
      Item ancestor;
      if (r_.member(chain, k, index, &err) && r_.item(index, ancestor, &err) &&
          ancestor.kind == Kind::String) {
        std::string ancestorName = BinaryPlistReader::stringValue(ancestor);
        if (ancestorName != "NSObject" && ArchiveRegistry::isRegistered(ancestorName))
          info.create = ancestorName;
      }
    }
  }
  // `create` may still be empty: NSArray, NSString and the like need no registration, and
  // decodeObjectDict() reports an unknown class only after trying those names.
  return &classes_.emplace(classUid, std::move(info)).first->second;
}

// Turns a dictionary with a "$class" into a container, a plain value or an object, choosing by the
// class name. The Foundation names are tried first, so a class registered under one of them is not
// created here.
Value KeyedUnarchiver::decodeObjectDict(const Item& dict, size_t& cost) {
  // A copy of a container copies all it holds: its cost is the sum of its members'.
  auto costOf = [&](uint64_t u) -> size_t { return state_[u] == 2 ? decodedCost_[u] : lastLeafCost_; };
  Entries entries;
  if (!dictEntries(dict, entries)) return {};
  std::string err;
  const size_t* at = find(entries, "$class");
  Item classRef;
  if (!at || !r_.item(*at, classRef, &err) || classRef.kind != Kind::Uid) {
    fail("object without \"$class\"");
    return {};
  }
  const ClassInfo* info = classFor(classRef.uid);
  if (!info) return {};
  const std::string& name = info->name;

  if (name == "NSArray" || name == "NSMutableArray" || name == "NSSet" || name == "NSMutableSet" ||
      name == "NSOrderedSet" || name == "NSMutableOrderedSet") {
    std::vector<uint64_t> uids;
    bool present;
    if (!uidMembers(entries, "NS.objects", uids, present)) return {};
    Value a = Value::array();
    a.mutableArray().reserve(uids.size());
    for (uint64_t u : uids) {
      a.append(valueForUid(u));
      if (failed_) return {};
      cost += costOf(u);
    }
    return a;
  }
  if (name == "NSDictionary" || name == "NSMutableDictionary") {
    std::vector<uint64_t> keys, values;
    bool keysPresent, valuesPresent;
    if (!uidMembers(entries, "NS.keys", keys, keysPresent) ||
        !uidMembers(entries, "NS.objects", values, valuesPresent))
      return {};
    // A missing list counts as empty, so both missing gives an empty dictionary, and one missing
    // beside a filled one fails here.
    if (keys.size() != values.size()) {
      fail("dictionary with " + std::to_string(keys.size()) + " keys and " + std::to_string(values.size()) +
           " values");
      return {};
    }
    Value d = Value::dictionary();
    Value::DictionaryType& members = d.mutableDictionary();
    for (size_t i = 0; i < keys.size(); ++i) {
      Value k = valueForUid(keys[i]);
      if (failed_) return {};
      // Read before the value is decoded, since that changes lastLeafCost_. With an own cost of
      // 50, a key of 20 and a value of 30, the dictionary ends at 100.
      const size_t keyCost = costOf(keys[i]);
      if (!k.isString()) {
        fail("dictionary key is not a string");
        return {};
      }
      // Archives written here list the keys in order: each then goes in at the
      // end without a search. Any other order is still right, only slower; a
      // key listed twice keeps its last value.
      members.insert_or_assign(members.end(), k.asString(), valueForUid(values[i]));
      if (failed_) return {};
      cost += keyCost + costOf(values[i]);
    }
    return d;
  }
  auto inlineItem = [&](const char* key, Item& out) {
    const size_t* p = find(entries, key);
    return p && r_.item(*p, out, &err);
  };
  Item field;
  // A missing or mistyped field gives an empty string, and for data below an empty block, without
  // failing the archive.
  if (name == "NSString" || name == "NSMutableString")
    return inlineItem("NS.string", field) && field.kind == Kind::String
               ? Value(BinaryPlistReader::stringValue(field))
               : Value(std::string());
  if (name == "NSData" || name == "NSMutableData")
    return inlineItem("NS.bytes", field) && field.kind == Kind::Data ? Value::data(field.payload, field.count)
                                                                     : Value(Value::DataType{});
  if (name == "NSDate") return Value::date(inlineItem("NS.time", field) ? numberValue(field).asReal() : 0.0);
  if (name == "NSNull") return {};

  std::shared_ptr<Archivable> object = info->create.empty() ? nullptr : ArchiveRegistry::create(info->create);
  if (!object) {
    fail("unknown class \"" + name + "\"");
    return {};
  }
  // The decode calls made by initWithCoder() read the top frame, so this object's keys go on for
  // just that call and the owner's are on top again afterwards. `entries` is moved from and must
  // not be used below.
  frames_.push_back(std::move(entries));
  bool ok = object->initWithCoder(*this);
  frames_.pop_back();
  // Tested before `ok`, as initWithCoder() may return true although one of its nested values
  // failed.
  if (failed_) return {};
  if (!ok) {
    fail("\"" + name + "\" could not be read from the archive");
    return {};
  }
  return Value(Value::ObjectRef(object));
}

// Uses a fresh unarchiver per call; `bytes` must stay in place until it returns, since keys and
// items point into them.
std::shared_ptr<Archivable> KeyedUnarchiver::unarchiveData(const uint8_t* bytes, size_t size,
                                                           std::string* error) {
  KeyedUnarchiver u;
  uint64_t rootUid = 0;
  std::shared_ptr<Archivable> root;
  if (u.open(bytes, size, rootUid)) {
    root = u.valueForUid(rootUid).asObjectOf<Archivable>();
    if (!root && !u.failed_) u.fail("root is not an archived object");
  }
  if (u.failed_) {
    if (error) *error = u.error_;
    return nullptr;
  }
  return root;
}

// Accepts a root of any kind. A nil root gives an engaged optional holding a null Value; nullopt
// means failure only.
std::optional<Value> KeyedUnarchiver::unarchiveValue(const uint8_t* bytes, size_t size, std::string* error) {
  KeyedUnarchiver u;
  uint64_t rootUid = 0;
  Value root;
  if (u.open(bytes, size, rootUid)) root = u.valueForUid(rootUid);
  if (u.failed_) {
    if (error) *error = u.error_;
    return std::nullopt;
  }
  return root;
}

std::shared_ptr<Archivable> KeyedUnarchiver::unarchiveFile(const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!AtomicFile::readAll(path, bytes, error)) return nullptr;
  return unarchiveData(bytes, error);
}

}  // namespace tarvo

// Reads keyed archives (the layout KeyedArchiver writes) back into objects.
//
// Typed getters answer the caller's default when a key is missing or holds a
// value of another kind. Numbers are accepted inline or as boxed objects and
// read as any numeric kind. Every UID is range-checked, every object is
// decoded once (shared references come back as the same instance), and a
// reference back into an object still being decoded, nesting deeper than
// maxDepth, a missing or malformed "$class", a class name that is not
// registered (nor any ancestor in "$classes"), or shared entries that would
// expand far beyond the file's size make the whole unarchiving fail with an
// error text and nullptr; the process never aborts on a bad file.
// NSString/NSData/NSDate/NSNull objects and NS(Mutable)Set/OrderedSet are
// read too (sets as arrays).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/BinaryPlistReader.h"
#include "platform/foundation/Value.h"

namespace tarvo {

class KeyedUnarchiver {
 public:
  static constexpr size_t maxDepth = 512;

  bool containsValueForKey(const std::string& key) const;
  int decodeInt(const std::string& key, int def = 0);
  int64_t decodeInt64(const std::string& key, int64_t def = 0);
  double decodeDouble(const std::string& key, double def = 0);
  float decodeFloat(const std::string& key, float def = 0);
  bool decodeBool(const std::string& key, bool def = false);
  std::string decodeString(const std::string& key, const std::string& def = {});
  // Raw bytes; empty when missing (check containsValueForKey to tell apart).
  std::vector<uint8_t> decodeBytes(const std::string& key);
  std::shared_ptr<Archivable> decodeObject(const std::string& key);
  template <class T>
  std::shared_ptr<T> decodeObjectOf(const std::string& key) {
    return std::dynamic_pointer_cast<T>(decodeObject(key));
  }
  // Whatever the key holds: a number, string, data, date, array, dictionary,
  // object, or null when missing. Keep the result in a local before iterating
  // it: `for (auto& v : decodeValue(k).asArray())` iterates a destroyed
  // temporary; decodeArray / decodeDictionary return the container itself.
  Value decodeValue(const std::string& key);
  Value::ArrayType decodeArray(const std::string& key);            // empty unless an array
  Value::DictionaryType decodeDictionary(const std::string& key);  // empty unless a dictionary

  // Lets initWithCoder reject the archive with a reason.
  void failWithError(const std::string& text);
  bool failed() const { return failed_; }

  static std::shared_ptr<Archivable> unarchiveData(const uint8_t* bytes, size_t size,
                                                   std::string* error = nullptr);
  static std::shared_ptr<Archivable> unarchiveData(const std::vector<uint8_t>& bytes,
                                                   std::string* error = nullptr) {
    return unarchiveData(bytes.data(), bytes.size(), error);
  }
  static std::shared_ptr<Archivable> unarchiveFile(const std::string& path, std::string* error = nullptr);
  // The root as a Value, for archives whose root is an array, dictionary, string...
  static std::optional<Value> unarchiveValue(const uint8_t* bytes, size_t size, std::string* error = nullptr);

 private:
  using Item = BinaryPlistReader::Item;
  using Kind = BinaryPlistReader::Kind;
  // Sorted key -> plist object index. Keys point into the file (ASCII keys)
  // or into keyStore_ (converted UTF-16 keys).
  using Entries = std::vector<std::pair<std::string_view, size_t>>;

  // A "$class" description, read once per class UID.
  struct ClassInfo {
    std::string name;    // "$classname"
    std::string create;  // the registered class to instantiate, or "" when none is
  };

  KeyedUnarchiver() = default;
  const ClassInfo* classFor(uint64_t classUid);
  bool open(const uint8_t* bytes, size_t size, uint64_t& rootUid);
  bool lookup(const std::string& key, Item& item) const;
  bool resolveNumber(const std::string& key, Item& item);
  Value valueForUid(uint64_t uid);
  Value decodeObjectDict(const Item& dict, size_t& cost);
  bool dictEntries(const Item& dict, Entries& out);
  bool uidMembers(const Entries& entries, const char* key, std::vector<uint64_t>& out, bool& present);
  bool fail(const std::string& text);
  bool charge(size_t cost);
  void countReferences(uint64_t rootUid);
  void countReference(const Item& item);

  BinaryPlistReader r_;
  Item objects_;
  std::vector<Entries> frames_;  // the objects whose initWithCoder is running
  std::deque<std::string> keyStore_;
  std::unordered_map<uint64_t, ClassInfo> classes_;
  static constexpr uint32_t notKept = UINT32_MAX;
  std::vector<uint8_t> state_;    // per UID: 0 new, 1 being decoded, 2 done
  std::vector<uint8_t> refs_;     // per UID: references to it in the file, saturating at 2
  std::vector<uint32_t> memoAt_;  // per UID: index into memo_ once done, or notKept
  std::vector<Value> memo_;       // objects, and containers referenced more than once
  // Per UID once done: the values a copy of its value makes, charged to budget_.
  std::vector<size_t> decodedCost_;
  size_t budget_ = 0;
  size_t lastLeafCost_ = 16;  // cost of the last plain value valueForUid made
  size_t depth_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace tarvo

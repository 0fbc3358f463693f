// Builds a binary property list ("bplist00") object by object.
//
// Callers add leaves and containers bottom-up and get a reference (the
// object's index) back; containers are made of references added earlier.
// finish() lays the objects out once the object count is known, so that
// object references and offsets use the smallest integer size that fits.
// Every step is linear: strings, numbers and UIDs are uniqued through hash
// maps, container members are kept as 32-bit indexes until the final pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvo {

class BinaryPlistWriter {
 public:
  using Ref = uint32_t;

  Ref addNull();
  Ref addBool(bool b);
  Ref addInt(int64_t i);
  Ref addReal(double d);  // 8-byte real
  Ref addFloat(float f);  // 4-byte real
  Ref addDate(double secondsSince2001);
  Ref addString(std::string_view utf8);
  Ref addData(const uint8_t* bytes, size_t size);
  Ref addUid(uint64_t uid);
  Ref addArray(const Ref* members, size_t count);
  Ref addArray(const std::vector<Ref>& members) { return addArray(members.data(), members.size()); }
  // keys[i] pairs with values[i]; keys are expected to be strings.
  Ref addDict(const Ref* keys, const Ref* values, size_t count);
  Ref addDict(const std::vector<Ref>& keys, const std::vector<Ref>& values);

  size_t objectCount() const { return objects_.size(); }

  // The file with `root` as its top object. The writer can be reused after clear().
  std::vector<uint8_t> finish(Ref root) const;
  void clear();

 private:
  enum class Kind : uint8_t { Leaf, Array, Dict };
  struct Entry {
    Kind kind;
    size_t start;   // into bytes_ for leaves, into refs_ for containers
    size_t length;  // byte count for leaves, member count for containers
  };

  Ref addLeaf(size_t start);
  void putMarker(std::vector<uint8_t>& out, uint8_t high, size_t count) const;

  std::vector<Entry> objects_;
  std::vector<uint8_t> bytes_;  // encoded leaves, back to back
  std::vector<Ref> refs_;       // container members
  // Looked up by string_view without building a std::string.
  struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, Ref, StringHash, std::equal_to<>> strings_;
  std::unordered_map<int64_t, Ref> ints_;
  std::unordered_map<uint64_t, Ref> reals_, floats_, uids_;
  Ref null_ = UINT32_MAX, true_ = UINT32_MAX, false_ = UINT32_MAX;
};

}  // namespace tarvo

// Binary property list ("bplist00") codec for Value trees.
//
// Kinds map one to one: null (marker 0x00), bool, integer (64-bit), real
// (written as 8-byte reals; 4-byte reals are read too), date (seconds since
// 2001-01-01), string (ASCII or UTF-16), data, array (sets read as arrays) and
// dictionary with string keys. A plist UID reads as the dictionary
// {"CF$UID": n}, and such a one-key dictionary is written back as a UID, as
// the XML form of property lists does. Object references cannot be stored and
// are written as null.
//
// The reader never trusts the file: every offset, length and reference is
// bounds-checked, nesting deeper than maxDepth or a container that contains
// itself is an error, and so is a file whose shared objects would expand to
// far more memory than it has bytes (BinaryPlistReader::expansionBudget). It works with an explicit stack, so
// hostile input cannot exhaust the call stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace tarvo {

class BinaryPlist {
 public:
  static constexpr size_t maxDepth = 512;
  static constexpr const char* uidKey = "CF$UID";

  static std::vector<uint8_t> write(const Value& value);
  // The value, or nullopt with the reason in *error.
  static std::optional<Value> read(const uint8_t* bytes, size_t size, std::string* error = nullptr);
  static std::optional<Value> read(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    return read(bytes.data(), bytes.size(), error);
  }
  static bool isUid(const Value& value);
};

}  // namespace tarvo

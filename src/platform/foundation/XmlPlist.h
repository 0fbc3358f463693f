// Reads the XML form of property lists (as a text editor or a conversion tool
// writes them) into a Value tree; we only ever write the binary form
// (BinaryPlist).
//
// libplist parses the text. Its parser recurses once per nested array or
// dictionary and a deep enough file overflows the stack, so the nesting is
// counted first and a file deeper than BinaryPlist::maxDepth is refused.
// Kinds map as BinaryPlist's do: a UID reads as the dictionary {"CF$UID": n},
// an integer as 64-bit (negative ones too), a date as seconds since
// 2001-01-01.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace tarvo {

class XmlPlist {
 public:
  // Whether the bytes begin as an XML document (after a byte-order mark and white space).
  static bool looksLikeXml(const std::vector<uint8_t>& bytes);
  // The value, or nullopt with the reason in *error.
  static std::optional<Value> read(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
  // How deeply the document's arrays and dictionaries nest (comments, CDATA
  // sections and declarations skipped).
  static size_t nesting(const std::vector<uint8_t>& bytes);
};

}  // namespace tarvo

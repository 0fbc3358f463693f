// Reads the XML form of property lists (as a text editor or a conversion tool
// writes them) into a Value tree; we only ever write the binary form
// (BinaryPlist).
//
// libxml2's streaming reader parses the text: it keeps no call stack per
// level, refuses elements nested deeper than its own limit (256) while it
// parses, never loads a DTD or anything from the network, and reads UTF-8 or
// UTF-16 (told by the byte-order mark or the declaration). The values are built
// with an explicit stack of open containers, no deeper than maxDepth, so no
// document of any shape reaches a recursion. Kinds map as BinaryPlist's do: an
// integer is 64-bit (negative ones too), a date is seconds since 2001-01-01,
// and a UID is the dictionary {"CF$UID": n} it is written as.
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
  // Arrays and dictionaries open at once, at most; deeper documents are refused.
  static constexpr size_t maxDepth = 200;

  // Whether the bytes begin as an XML document: '<' after white space and an
  // optional byte-order mark (UTF-8, or UTF-16 in either byte order).
  static bool looksLikeXml(const std::vector<uint8_t>& bytes);
  // The value, or nullopt with the reason in *error.
  static std::optional<Value> read(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
};

}  // namespace tarvo

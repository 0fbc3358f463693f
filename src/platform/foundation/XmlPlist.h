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
//
// What a document may hold is bounded before libxml2 sees it, so that no file
// of any shape keeps the parser busy for long (libxml2 checks each attribute
// of an element against all the others before it, and its tree keeps them in
// a list it walks to append one): a scan of the text counts the attributes of
// each element, the bytes of each text node and the nodes of the whole
// document, skipping what comments, CDATA sections, processing instructions
// and quoted values hide. A document beyond a bound is refused as damaged, as
// is a DOCTYPE that holds more than a short list of words (so it gives few
// attributes by default) or whose declarations could bring markup in through
// an entity (a quoted value holding '<', '&' or '%'). libxml2 reads the text in the
// encoding the scan read it in: UTF-8 (UTF-16 is turned into UTF-8 first), or
// a single-byte encoding the declaration names (ISO-8859-n, windows-125n);
// a declaration naming any other encoding is refused.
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
  // Attributes of one element.
  static constexpr size_t maxAttributes = 16;
  // Bytes of one text node (text and CDATA sections side by side).
  static constexpr size_t maxTextBytes = size_t{1} << 20;
  // Elements, attributes, text nodes, comments and processing instructions of the whole document.
  static constexpr size_t maxNodes = 200000;
  // Names and words of the DOCTYPE declaration, its internal subset included.
  static constexpr size_t maxDoctypeWords = 256;

  // Whether the bytes begin as an XML document: '<' after white space and an
  // optional byte-order mark (UTF-8, or UTF-16 in either byte order).
  static bool looksLikeXml(const std::vector<uint8_t>& bytes);
  // The value, or nullopt with the reason in *error.
  static std::optional<Value> read(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
};

}  // namespace tarvo

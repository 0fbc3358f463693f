// The interface's strings table: key -> text, read once from the bundle's
// "Localizable.strings" ("key" = "text"; lines, /* */ and // comments, the
// escapes \" \\ \n \t). A key that is missing answers the empty string.
#pragma once

#include <map>
#include <string>

namespace tarvo {

class Strings {
 public:
  static const std::string& localized(const std::string& key);
  // Parses a strings file's text; false when it is malformed (what was read
  // before the fault is kept).
  static bool parse(const std::string& text, std::map<std::string, std::string>& out);
  static void resetForTests();
};

}  // namespace tarvo

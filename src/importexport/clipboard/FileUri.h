// file:// addresses: a local path to one and back.
#pragma once

#include <optional>
#include <string>

namespace tarvo {

class FileUri {
 public:
  // "file:///a%20b" or "file://localhost/a%20b" → "/a b"; nothing for another
  // scheme or host, a relative path, bad escapes or an escaped NUL.
  static std::optional<std::string> toPath(const std::string& uri);
  // "/a b" → "file:///a%20b" (unreserved bytes and "/" kept).
  static std::string fromPath(const std::string& path);
};

}  // namespace tarvo

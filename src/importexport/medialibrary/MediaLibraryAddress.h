// Addresses of the media library's items: "ipod-library://item/item.<ext>?id=<n>".
// An address is accepted only with that scheme and the extension of a format
// the import takes (ImportFormats), compared exactly: the address is made in
// lower case.
#pragma once

#include <optional>
#include <string>

namespace tarvo {

class MediaLibraryAddress {
 public:
  static constexpr int kOk = 0;
  static constexpr int kMissing = 101;
  static constexpr int kInvalid = 102;
  static constexpr const char* kScheme = "ipod-library";

  static std::string make(const std::string& extension, long id);
  // kOk, kMissing or kInvalid.
  static int check(const std::optional<std::string>& address);
  // The path's extension ("" when none) and the id (-1 when none).
  static std::string extension(const std::string& address);
  static long id(const std::string& address);
};

}  // namespace tarvo

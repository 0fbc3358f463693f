// Base64 text (RFC 4648, standard alphabet, '=' padding) to bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

class Base64 {
 public:
  // The decoded bytes; nullopt for text that is not base64. Line breaks and
  // spaces between groups are skipped.
  static std::optional<std::string> decode(std::string_view text);
};

}  // namespace tarvo

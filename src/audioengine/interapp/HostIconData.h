// A host's icon as its metadata gives it (base64 text of a PNG) checked as
// outside input: the PNG bytes, or nothing when it is not a PNG, not base64,
// or larger than kMaxBytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

class HostIconData {
 public:
  static constexpr size_t kMaxBytes = 256 * 1024;
  static std::optional<std::string> pngFromMetadata(const std::string& text, const std::string& type);
};

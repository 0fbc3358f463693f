// Host icon data: see HostIconData.h.
#include "audioengine/interapp/HostIconData.h"

#include "platform/foundation/Base64.h"

std::optional<std::string> HostIconData::pngFromMetadata(const std::string& text, const std::string& type) {
  if (type.find("image/png") == std::string::npos) return std::nullopt;
  // Base64 spends four letters (and some line breaks) on three bytes: twice the
  // limit in text holds too much whatever it says; the decoded size decides the rest.
  if (text.size() > 2 * kMaxBytes) return std::nullopt;
  std::optional<std::string> png = tarvo::Base64::decode(text);
  static const std::string signature("\x89PNG\r\n\x1a\n", 8);
  if (!png || png->size() > kMaxBytes || png->compare(0, signature.size(), signature) != 0)
    return std::nullopt;
  return png;
}

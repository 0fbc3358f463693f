#include "importexport/clipboard/FileUri.h"

#include <cctype>

#include "platform/foundation/HexDigit.h"

namespace tarvo {

std::optional<std::string> FileUri::toPath(const std::string& uri) {
  static const std::string scheme = "file://";
  if (uri.size() < scheme.size()) return std::nullopt;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return std::nullopt;
  std::string rest = uri.substr(scheme.size());
  // Drops 9 of the 10 characters matched and keeps the slash: "localhost/a" becomes "/a".
  if (rest.rfind("localhost/", 0) == 0) rest.erase(0, 9);
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Two characters must follow the percent sign: in "/a%2" it sits at 2, and 2 + 2 >= 4 refuses
    // the address.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int hi = hexDigitValue(rest[i + 1]), lo = hexDigitValue(rest[i + 2]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
    path += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return path;
}

std::string FileUri::fromPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  // Unsigned, because a negative byte is outside what isalnum() accepts and would spoil the table
  // index below.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace tarvo

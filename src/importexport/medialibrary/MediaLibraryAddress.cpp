/*
 * Builds item addresses and takes them apart by plain string searches. make() writes the form that
 * extension() and id() read back, and check() combines the scheme test with extension() to give a
 * result code. The id plays no part in check(), so an accepted address may still match no item.
 */
#include "importexport/medialibrary/MediaLibraryAddress.h"

#include <cctype>
#include <cstdlib>

#include "importexport/files/ImportFormats.h"

namespace tarvo {

namespace {

std::string pathOf(const std::string& address) {
  const size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string::npos) return {};
  const size_t pathStart = address.find('/', schemeEnd + 3);
  if (pathStart == std::string::npos) return {};
  const size_t query = address.find_first_of("?#", pathStart);
  return address.substr(pathStart, query == std::string::npos ? std::string::npos : query - pathStart);
}

}  // namespace

std::string MediaLibraryAddress::make(const std::string& extension, long id) {
  std::string lower;
  for (unsigned char c : extension) lower += static_cast<char>(std::tolower(c));
  return std::string(kScheme) + "://item/item." + lower + "?id=" + std::to_string(id);
}

std::string MediaLibraryAddress::extension(const std::string& address) {
  const std::string path = pathOf(address);
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name, so it does not count as an extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

long MediaLibraryAddress::id(const std::string& address) {
  const size_t at = address.find("?id=");
  if (at == std::string::npos) return -1;
  const char* digits = address.c_str() + at + 4;
  // strtol would accept leading spaces or a sign; requiring a digit first rules those out and
  // keeps -1 free to mean "none".
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return -1;
  char* end = nullptr;
  const long n = std::strtol(digits, &end, 10);
  // Text after the number invalidates it: "?id=7" gives 7, "?id=7x" gives -1.
  return *end == '\0' ? n : -1;
}

int MediaLibraryAddress::check(const std::optional<std::string>& address) {
  if (!address) return kMissing;
  const size_t schemeEnd = address->find("://");
  if (schemeEnd == std::string::npos || address->compare(0, schemeEnd, kScheme) != 0) return kInvalid;
  return ImportFormats::takesExtension(extension(*address)) ? kOk : kInvalid;
}

}  // namespace tarvo

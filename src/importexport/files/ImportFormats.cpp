#include "importexport/files/ImportFormats.h"

#include <algorithm>
#include <cctype>

namespace tarvo {

namespace {

constexpr const char* kImportExtensions[] = {"wav", "aif", "aiff", "caf", "mp3", "m4a",
                                             "aac", "mp4", "flac", "ogg", "opus"};

}  // namespace

bool ImportFormats::takesExtension(const std::string& extension) {
  return std::any_of(std::begin(kImportExtensions), std::end(kImportExtensions),
                     [&](const char* e) { return extension == e; });
}

bool ImportFormats::takesName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return takesExtension(extension);
}

}  // namespace tarvo

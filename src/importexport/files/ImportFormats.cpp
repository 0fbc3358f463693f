#include "importexport/files/ImportFormats.h"

#include <algorithm>
#include <cctype>

namespace tarvo {

namespace {

// The usual endings of sound files in the containers the decoder takes
// (AudioDecoder), a format's endings side by side.
constexpr const char* kImportFormats[] = {"wav", "w64", "aif", "aiff", "aifc", "caf", "mp3",
                                          "m4a", "aac", "mp4", "flac", "ogg",  "oga", "opus"};

}  // namespace

bool ImportFormats::takesExtension(const std::string& extension) {
  return std::any_of(std::begin(kImportFormats), std::end(kImportFormats),
                     [&](const char* known) { return extension == known; });
}

bool ImportFormats::takesName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return takesExtension(extension);
}

std::string ImportFormats::endings() {
  std::string list;
  for (const char* known : kImportFormats) list += (list.empty() ? "" : ", ") + std::string(known);
  return list;
}

}  // namespace tarvo

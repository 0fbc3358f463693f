#include "importexport/files/ImportFormats.h"

#include <algorithm>
#include <cctype>

namespace tarvo {

namespace {

struct Format {
  const char* extension;
  const char* name;
};

// The usual names of sound files in the containers the decoder takes (AudioDecoder); a
// format's names side by side.
constexpr Format kImportFormats[] = {{"wav", "WAV"},   {"w64", "W64"},  {"aif", "AIFF"},  {"aiff", "AIFF"},
                                     {"aifc", "AIFF"}, {"caf", "CAF"},  {"mp3", "MP3"},   {"m4a", "M4A"},
                                     {"aac", "AAC"},   {"mp4", "MP4"},  {"flac", "FLAC"}, {"ogg", "OGG"},
                                     {"oga", "OGG"},   {"opus", "OPUS"}};

}  // namespace

bool ImportFormats::takesExtension(const std::string& extension) {
  return std::any_of(std::begin(kImportFormats), std::end(kImportFormats),
                     [&](const Format& f) { return extension == f.extension; });
}

bool ImportFormats::takesName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return takesExtension(extension);
}

std::string ImportFormats::names() {
  std::string list;
  const char* last = "";
  for (const Format& f : kImportFormats) {
    if (std::string(f.name) == last) continue;
    list += (list.empty() ? "" : ", ") + std::string(f.name);
    last = f.name;
  }
  return list;
}

}  // namespace tarvo

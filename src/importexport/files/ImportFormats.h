// The sound files the kit import takes, by name: the Documents source and the
// music folder list these and nothing else, and the music folder's addresses
// accept them. The sample conversion reads each by its content (libavformat
// and libavcodec), whatever the name, so a format belongs here only when the
// conversion decodes it, and every usual name of a sound file in a container
// the decoder takes is here (.aifc is AIFF, .oga Ogg, .w64 Sony Wave64); the
// Documents source's hint and the user guides name them all, as endings.
#pragma once

#include <string>

namespace tarvo {

class ImportFormats {
 public:
  // An extension of the list, compared exactly (lower case, no dot).
  static bool takesExtension(const std::string& extension);
  // A name ending, in any case, in a dot and an extension of the list.
  static bool takesName(const std::string& name);
  // The endings of the names the list takes, for people, in the list's
  // order: "wav, w64, aif, aiff, aifc, ..." (without their dots, a line may
  // break between two of them).
  static std::string endings();
};

}  // namespace tarvo

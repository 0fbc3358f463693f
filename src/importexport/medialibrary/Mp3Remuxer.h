// Stream-copies a file's MPEG audio into a QuickTime movie with libavformat:
// the packets are not decoded, so the movie's data atom holds the very MPEG
// frames of the source.
#pragma once

#include <string>

namespace tarvo {

class Mp3Remuxer {
 public:
  static bool toQuickTime(const std::string& source, const std::string& movie, std::string* error);
};

}  // namespace tarvo

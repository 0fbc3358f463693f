// MoviePoster: the first picture of a movie's video stream, decoded with
// libavcodec and converted to a Cairo ARGB32 image of the movie's size.
#pragma once

#include <string>

#include "platform/ui/Image.h"

class MoviePoster {
 public:
  // Null when the file has no decodable video.
  static tarvo::ImageRef firstframe(const std::string& movie);
};

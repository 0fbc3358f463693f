// The text of a libav error code: see AvError.h.
#include "importexport/video/AvError.h"

extern "C" {
#include <libavutil/error.h>
}

std::string averrortext(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

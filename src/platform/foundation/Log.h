// The one log line format of the app: the function's full name and the source
// line first, then the message. No levels. Never used on the render thread.
#pragma once

#include <cstdio>

#define TLOG(fmt, ...) \
  std::fprintf(stderr, "%s [Line %d] " fmt "\n", __PRETTY_FUNCTION__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

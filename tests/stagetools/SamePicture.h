// Whether a picture shown is, pixel for pixel, the bundle picture of that name.
#pragma once

#include "platform/ui/Image.h"

inline bool samepicture(const tarvo::ImageRef& shown, const char* name) {
  const tarvo::ImageRef want = tarvo::Image::named(name);
  if (!shown || !want || shown->pixelWidth() != want->pixelWidth() ||
      shown->pixelHeight() != want->pixelHeight())
    return false;
  for (int y = 0; y < want->pixelHeight(); ++y)
    for (int x = 0; x < want->pixelWidth(); ++x)
      if (shown->pixel(x, y) != want->pixel(x, y)) return false;
  return true;
}

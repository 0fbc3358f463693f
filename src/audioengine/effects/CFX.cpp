// CFX: the effect base; the default per-buffer loop over tick.
#include "audioengine/effects/CFX.h"

void CFX::processMono(float* buffer, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) buffer[i] = tick(buffer[i]);
}

// MFrames: singleton whose frame hook does nothing while not recording.
#include "stage/render/MFrames.h"

MFrames& MFrames::instance() {
  static MFrames frames;
  return frames;
}

void MFrames::recording_addframe() {
  if (!recording_) return;
}

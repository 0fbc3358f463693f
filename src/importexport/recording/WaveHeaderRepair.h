// Fits a WAVE file's header to the frames the file really holds. The header of
// a take whose run was killed is the one its writer's last refresh wrote, up
// to a second of audio short of the data behind it: every player would stop
// there. The RIFF and "data" sizes are set from the bytes after the data
// chunk's start, in whole frames, and a partial last frame is cut off. The
// data chunk must be the file's last, as the recorders write it.
#pragma once

#include <string>

class WaveHeaderRepair {
 public:
  // False when the file is not a WAVE with a format chunk before its data
  // chunk (it is left as it was), or could not be written.
  static bool fitToFile(const std::string& path);
};

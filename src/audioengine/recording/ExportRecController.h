// The offline export recorder, at the depth the output receiver and the
// transport need: its flags and counters, stop, and end/cancel that release
// its writer. The offline export render itself is not started by anything.
#pragma once

#include <cstdint>
#include <string>

#include "audioengine/recording/RecController.h"

class ExportRecController : public RecController {
 public:
  static ExportRecController& instance();
  static void resetForTests();

  // Main thread: opens the file and arms the recorder for `bufferCount`
  // buffers, the last one of `lastBufferFrames` frames (0: a whole buffer).
  bool arm(const std::string& path, uint32_t buffers, uint32_t lastBufferFrames);

  void endFromCallback() override;
  void cancelFromCallback() override;
};

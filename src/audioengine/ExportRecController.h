// The offline export recorder, at the depth the output receiver and the
// transport need: its flags and counters, stop, and end/cancel that release
// its writer. The offline export render itself is not started by anything.
#pragma once

#include "audioengine/RecController.h"

class ExportRecController : public RecController {
 public:
  static ExportRecController& instance();
  static void resetForTests();

  void endFromCallback() override;
  void cancelFromCallback() override;
};

// Export recorder flags: see ExportRecController.h.
#include "audioengine/ExportRecController.h"

#include <memory>

namespace {
// Holds the single export recorder, built on first use; ending and cancelling both finish the file
// writer, then stop.
std::unique_ptr<ExportRecController>& slot() {
  static std::unique_ptr<ExportRecController> s;
  return s;
}
}  // namespace

ExportRecController& ExportRecController::instance() {
  if (!slot()) slot() = std::make_unique<ExportRecController>();
  return *slot();
}

// Destroys the previous recorder, so a reference taken earlier from instance() dangles.
void ExportRecController::resetForTests() { slot() = std::make_unique<ExportRecController>(); }

void ExportRecController::endFromCallback() {
  finishFileWriter();
  stop();
}

void ExportRecController::cancelFromCallback() {
  finishFileWriter();
  stop();
}
